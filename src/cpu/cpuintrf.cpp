/*
 * Runs emulated processor cores through rows of function pointers: set-up picks a row and
 * allocates a context for each configured CPU, and later calls reach the core through its slot's
 * row. A line request is packed into one int and given to a timer, whose callback unpacks it,
 * makes the target CPU active, moves the pin and broadcasts that CPU's trigger. CPUs that share a
 * core take turns in it, so activation loads a context and deactivation saves it, and the two must
 * pair up around any work. Line states and vectors sit in cpu_intf_state, where the acknowledge
 * functions find them when a core takes an interrupt. cpu_setup_all must run before the rest, and
 * cpu_shutdown_all ends the run.
 */
#include "src/cpu/cpuintrf.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/machine/machine.h"
#include "src/cpu/mainloop.h"
#include "src/memory/memory.h"
#include "src/osd.h"
#include "src/machine/state.h"
#include "src/machine/timer.h"

// ---------------------------------------------------------------------------
// Row 0: the Dummy CPU, and the debugger's hooks before the UI fills them in.

CpuIntfState cpu_intf_state;

// Assigning in place keeps the object's address, which the Dummy row holds in cycles_left_ptr.
// cpu_setup_all rewrites the line states and line vectors but not the enables, the acknowledge
// hooks or the watchdog count, so those rely on this reset.
void cpu_intf_state_reset() { cpu_intf_state = CpuIntfState{}; }

namespace {

void stubcpu_init() {}
void stubcpu_reset(const void*) {}
void stubcpu_exit() {}
int stubcpu_run(int cycles) { return cycles; }
int stubcpu_copy_context_out(void*) { return 0; }
void stubcpu_copy_context_in(const void*) {}
unsigned stubcpu_read_pc() { return 0; }
void stubcpu_write_pc(unsigned) {}
unsigned stubcpu_read_sp() { return 0; }
void stubcpu_write_sp(unsigned) {}
unsigned stubcpu_read_register(int) { return 0; }
void stubcpu_write_register(int, unsigned) {}
void stubcpu_nmi_line(int) {}
void stubcpu_irq_line(int, int) {}
void stubcpu_install_irq_callback(int (*)(int)) {}

const char* stubcpu_info_text(const void* context, int index) {
  if (!context && index)
    return "";
  switch (index) {
    case CPU_INFO_NAME: return "Dummy";
    case CPU_INFO_FAMILY: return "no CPU";
    case CPU_INFO_VERSION: return "0.0";
    case CPU_INFO_FILE: return "src/cpuintrf";
    case CPU_INFO_CREDITS: return "The dummy CPU does nothing at all.";
    default: return "";
  }
}

// Without a debugger, its hooks do nothing.
void no_debugger() {}

}  // namespace

// The buffer needs room for four bytes, the terminator included.
unsigned cpu_listing_stub(char* buffer, unsigned) {
  std::strcpy(buffer, "???");
  return 1;
}

// Entries called without a null test, such as the pins, the context copies and the PC access, need
// a stub here. The timing tables and raise_on_chip_irq may stay null because their callers test
// them first.
const CpuIntfEntry dummy_cpu_row = {
    .cpu_type = static_cast<int>(CPU_DUMMY),
    .power_on = stubcpu_init,
    .hard_reset = stubcpu_reset,
    .power_off = stubcpu_exit,
    .run = stubcpu_run,
    .idle_cycles = nullptr,
    .copy_context_out = stubcpu_copy_context_out,
    .copy_context_in = stubcpu_copy_context_in,
    .timing_table = nullptr,
    .timing_table_replace = nullptr,
    .pc_peek = stubcpu_read_pc,
    .pc_poke = stubcpu_write_pc,
    .sp_peek = stubcpu_read_sp,
    .sp_poke = stubcpu_write_sp,
    .register_peek = stubcpu_read_register,
    .register_poke = stubcpu_write_register,
    .nmi_pin = stubcpu_nmi_line,
    .int_pin = stubcpu_irq_line,
    .ack_hook_install = stubcpu_install_irq_callback,
    .raise_on_chip_irq = nullptr,
    .describe = stubcpu_info_text,
    .listing_slot = cpu_listing_stub,
    .irq_line_count = 1,
    .initial_vector = 0,
    .cycles_left_ptr = &cpu_intf_state.dummy_cycles_left,
    .clock_scale = 1.0,
    .no_irq_code = 0,
    .irq_code = -1,
    .nmi_code = -1,
    .data_bus_width = 8,
    .read_byte = mem_load_u8_a16,
    .write_byte = mem_store_u8_a16,
    .onchip_read = nullptr,
    .onchip_write = nullptr,
    .program_offset = 0,
    .set_opcode_base = mem_fetch_base_a16,
    .addr_shift = 0,
    .addr_bits = 16,
    .byte_order = 0,
    .alignment = 1,
    .max_inst_len = 1,
};

DebuggerHooks debugger_hooks = {.instruction = no_debugger, .open = no_debugger, .shut = no_debugger};

namespace {

// The debugger's window layout for CPU types without a row: five rectangles
// {x, y, width, height} in text cells (registers, disassembly, two memory
// windows, command line).
const char default_window_layout[] = {27, 0, 53, 4, 0, 0, 26, 22, 27, 5, 53, 8, 27, 14, 53, 8, 0, 23, 80, 1};

// Accepts every slot, configured or not. That is enough for row lookups, because set-up gives the
// slots past cpu_total the Dummy row.
bool valid_cpu(int cpu) { return cpu >= 0 && cpu < MAX_CPU; }

const CpuIntfEntry& row(int cpu) { return cpu_slot_row(cpu); }

// The subject of the slice_cpu_* operations.
int current() { return valid_cpu(cpu_table.active_cpu) ? cpu_table.active_cpu : 0; }

// Narrower than valid_cpu: needed wherever Machine->config->cpus is indexed or a query must answer
// "nothing" for an unused slot.
bool configured(int cpu) { return cpu >= 0 && cpu < cpu_table.cpu_total; }

// Waiting on the halt line, the reset line or sound off (not held): line
// requests to such a CPU are dropped.
constexpr int WAIT_STOPPED_MASK = WAIT_HALT_LINE | WAIT_RESET_LINE | WAIT_SOUND_OFF;
bool stopped(int cpu) { return cpu_waits_on_reason(cpu, WAIT_STOPPED_MASK) != 0; }

// A null answer reads as the empty text.
const char* describe(const CpuIntfEntry& r, int index) {
  // The context argument is null, so a register text depends on whose state the core holds at that
  // moment. Callers asking about another CPU swap its context in first.
  const char* text = r.describe ? r.describe(nullptr, index) : nullptr;
  return text ? text : "";
}

// A line operation between slices: CPU cpu is made active for fn, then the
// previous active index is put back, its memory context too, but its core
// context is not copied in again (no CPU is running at such a time).
template <typename Fn>
void on_cpu(int cpu, Fn fn) {
  int previous = cpu_table.active_cpu;
  cpu_activate(cpu);
  fn(row(cpu));
  // Saves what fn changed in the core. Without it a swapped CPU would lose the pin change at its
  // next activation, when the old context is copied in. A lambda that returns early still comes
  // through here.
  cpu_deactivate(cpu);
  cpu_table.active_cpu = previous;
  if (previous >= 0)
    memory_switch_cpu(previous);
}

// An indexed operation: on the active CPU directly, on another one with the
// active CPU's context saved around it and fully restored afterwards.
template <typename Fn>
auto on_indexed_cpu(int cpu, Fn fn) {
  // The active CPU's live state is in the core and its saved context may be older, so activating
  // it again here could overwrite current registers with stale ones.
  if (cpu == cpu_table.active_cpu)
    return fn(row(cpu));
  int previous = cpu_table.active_cpu;
  if (valid_cpu(previous))
    cpu_deactivate(previous);
  cpu_activate(cpu);
  // The destructor runs after fn's result has been computed, which lets one return statement serve
  // both void and value results. With CPU 0 active and CPU 1 asked for, the order is: save 0, load
  // 1, call fn, save 1, load 0. Saving 0 first matters because both may live in the same core.
  struct Restore {
    int cpu, previous;
    ~Restore() {
      cpu_deactivate(cpu);
      if (valid_cpu(previous))
        cpu_activate(previous);
      else
        cpu_table.active_cpu = previous;
    }
  } restore{cpu, previous};
  return fn(row(cpu));
}

void schedule(int param, void (*callback)(int)) { sched_oneshot_new(0, param, callback); }

// Packs value above the CPU bits; negative values survive the arithmetic
// shift that unpacks them.
int pack(int low, int value, int shift) {
  // The low part must fit below the shift, or it would mix with value. Example: pack(2, -1, 3)
  // gives -8 | 2 = -6; unpacking, -6 & 7 is 2 and -6 >> 3 is -1.
  return low | static_cast<int>(static_cast<uint32_t>(value) << shift);
}

// Both line callbacks assume CPU cpu is active.
void nmi_apply(int cpu, int state) {
  const CpuIntfEntry& r = row(cpu);
  switch (state) {
    case PIN_OFF: r.nmi_pin(0); break;
    case PIN_ON:
    case PIN_HELD: r.nmi_pin(1); break;
    case PIN_PULSE:
      // The line is low again before the core next runs, so the core has to latch the request on
      // the rising edge.
      r.nmi_pin(1);
      r.nmi_pin(0);
      break;
    default: log_to_error_file("cpu_manualnmicallback cpu #%d unknown state %d\n", cpu, state);
  }
  // Lets a CPU waiting for its interrupt trigger go on; clearing the line wakes nobody. An unknown
  // state is not PIN_OFF, so it is logged and still broadcast.
  if (state != PIN_OFF)
    trigger_broadcast(TRIG_CPU_INTERRUPT + cpu);
}

void irq_apply(int cpu, int line, int state) {
  const CpuIntfEntry& r = row(cpu);
  cpu_intf_state.irqline_state[cpu * 8 + line] = static_cast<uint8_t>(state);
  switch (state) {
    case PIN_OFF: r.int_pin(line, 0); break;
    case PIN_ON:
    case PIN_HELD: r.int_pin(line, 1); break;
    case PIN_PULSE:
      r.int_pin(line, 1);
      r.int_pin(line, 0);
      break;
    default:
      log_to_error_file("cpu_manualirqcallback cpu #%d, line %d, unknown state %d\n", cpu, line, state);
  }
  if (state != PIN_OFF)
    trigger_broadcast(TRIG_CPU_INTERRUPT + cpu);
}

void interrupt_request_tick(int param) { cpu_take_interrupt_code(param & 7, nullptr, param >> 3); }
void on_chip_irq_tick(int param) { cpu_raise_on_chip_irq(param & 7, param >> 3); }
void clear_interrupts_tick(int param) { cpu_drop_all_lines(param & 7); }

void reset_line_tick(int param) {
  int cpu = param & 7;
  // A pulse (3) resets at once. Asserting (1) only stops the CPU, and the reset itself comes with
  // the release (0). A release without a preceding assert does nothing, so repeated releases do
  // not reset a running CPU.
  switch (param >> 3) {
    case 3: cpu_reset_one(cpu); break;
    case 1: cpu_wait_reasons_update(cpu, 1, WAIT_RESET_LINE); break;
    case 0:
      if (cpu_waits_on_reason(cpu, WAIT_RESET_LINE)) {
        // Reset comes before the wait reason is lifted, so the CPU cannot become runnable with its
        // old state.
        cpu_reset_one(cpu);
        cpu_wait_reasons_update(cpu, 0, WAIT_RESET_LINE);
      }
      break;
    default: break;
  }
}

void halt_line_tick(int param) {
  int cpu = param & 7;
  int state = param >> 3;
  if (state == 1)
    cpu_wait_reasons_update(cpu, 1, WAIT_HALT_LINE);
  else if (state == 0)
    cpu_wait_reasons_update(cpu, 0, WAIT_HALT_LINE);
}

// Called by the core while its CPU is running, so the pin is changed directly without on_cpu. A
// held line is released before the driver's hook runs, and the hook's answer, if there is a hook,
// takes the place of the stored vector. Lines in other states stay as they are.
int acknowledge(int cpu, int line) {
  line &= 7;
  int index = cpu * 8 + line;
  int vector = cpu_intf_state.irqline_vector[index];
  if (cpu_intf_state.irqline_state[index] == PIN_HELD) {
    row(cpu).int_pin(line, 0);
    cpu_intf_state.irqline_state[index] = PIN_OFF;
  }
  return cpu_intf_state.irq_ack_hooks[cpu] ? cpu_intf_state.irq_ack_hooks[cpu](line) : vector;
}

template <int Cpu>
void irq_data_bus_w_of(uint32_t offset, int data) {
  cpu_irq_input_vector_store(Cpu, static_cast<int>(offset & 7), data & 0xff);
}

[[noreturn]] void fatal_table_fault(const char* format, int cpu, int size) {
  log_to_error_file(format, cpu, size);
  std::fflush(nullptr);  // the error log is buffered and abort flushes nothing
  std::abort();
}

void free_contexts() {
  // Goes through all slots, not just the configured ones, and nulls each pointer so that a second
  // call, from shutdown and then the next set-up, frees nothing twice.
  for (CpuSlot& slot : cpu_table.cpu_slots) {
    std::free(slot.context);
    slot.context = nullptr;
  }
}

void arm_watchdog() {
  // Only the change from off to armed is logged; later accesses just refill the count.
  if (cpu_intf_state.watchdog_counter == -1)
    log_to_error_file("watchdog armed\n");
  // A frame rate of 60 gives 120 frames; a fraction left after doubling is dropped.
  cpu_intf_state.watchdog_counter = static_cast<int32_t>(Machine->config->frame_rate * 2);
}

// Appends to a fixed text buffer, cutting what does not fit.
struct TextOut {
  char* text;
  size_t size;
  size_t used = 0;
  // The format is argument 2 and the values start at 3 because the hidden this pointer counts as
  // argument 1.
  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

void TextOut::add(const char* format, ...) {
  if (used + 1 >= size)
    return;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text + used, size - used, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted, not what it wrote, so used is capped at size - 1. With
  // size 10, used 6 and a text of 8, used becomes 9, and every later add returns at the first
  // test.
  if (n > 0)
    used = std::min(size - 1, used + static_cast<size_t>(n));
}

constexpr int STATE_LINE_WIDTH = 79;

}  // namespace

// A core passes only the line to its acknowledge callback, so each CPU needs a function of its own
// to say which entries of the line arrays to read.
int irq_ack_cpu0(int line) { return acknowledge(0, line); }
int irq_ack_cpu1(int line) { return acknowledge(1, line); }
int irq_ack_cpu2(int line) { return acknowledge(2, line); }
int irq_ack_cpu3(int line) { return acknowledge(3, line); }
int irq_ack_cpu4(int line) { return acknowledge(4, line); }
int irq_ack_cpu5(int line) { return acknowledge(5, line); }
int irq_ack_cpu6(int line) { return acknowledge(6, line); }
int irq_ack_cpu7(int line) { return acknowledge(7, line); }

namespace {
// Each reset installs CPU n's own acknowledge function into its core.
int (*const irq_ack_functions[MAX_CPU])(int line) = {
    irq_ack_cpu0, irq_ack_cpu1, irq_ack_cpu2, irq_ack_cpu3,
    irq_ack_cpu4, irq_ack_cpu5, irq_ack_cpu6, irq_ack_cpu7,
};
}  // namespace

// ---------------------------------------------------------------------------
// Set-up and shutdown.

void cpu_setup_all() {
  for (int i = 0; i < CPU_INTF_ROWS; ++i) {
    // Rows are picked by index, as with cpu_intf[CPU_DUMMY] below, so a row whose type differs
    // from its position would give a CPU the wrong core.
    if (cpu_intf[i].cpu_type != i) {
      std::printf("CPU #%d [%s] wrong ID %d: check enum CPU_... in src/cpuintrf!\n", i,
                  describe(cpu_intf[i], CPU_INFO_NAME), cpu_intf[i].cpu_type);
      std::exit(1);
    }
  }

  const MachineSetup* config = Machine->config;
  cpu_table.cpu_total = cpu_configured_count(config);
  free_contexts();  // a set-up whose run never reached the end of the main loop
  for (int c = 0; c < MAX_CPU; ++c) {
    // Overwrites the slot's context pointer, which is why the old contexts are freed first. All
    // rows are assigned in this loop because the next one compares each CPU with later ones too.
    cpu_table.cpu_slots[c] = CpuSlot{};
    const CpuIntfEntry* r = c < cpu_table.cpu_total ? cpu_intf_row_of_type(config->cpus[c].type_word) : nullptr;
    cpu_table.cpu_slots[c].intf = r ? r : &cpu_intf[CPU_DUMMY];  // no row: as the Dummy CPU
  }

  for (int c = 0; c < cpu_table.cpu_total; ++c) {
    CpuSlot& slot = cpu_table.cpu_slots[c];
    const CpuIntfEntry& r = *slot.intf;
    cpu_table.active_cpu = c;
    // With a null buffer, copy_context_out serves as a size query.
    int size = r.copy_context_out(nullptr);
    if (size == 0)
      fatal_table_fault("CPU #%d claims to need no context buffer!\n", c, 0);
    // a negative size is refused by the allocation as too large
    slot.context = std::calloc(static_cast<size_t>(size), 1);
    if (!slot.context)
      fatal_table_fault("CPU #%d failed to allocate context buffer (%d bytes)!\n", c, size);

    // Two CPUs with the same source file share one core's variables and so must swap contexts.
    // Each looks at all the others, so two CPUs of one type are both marked, while a CPU alone on
    // its core keeps its state there and saves the copying. The name is held in a string because a
    // core may reuse its text buffer on the next call.
    std::string source = describe(r, CPU_INFO_FILE);
    for (int other = 0; other < cpu_table.cpu_total && !slot.context_swapped; ++other)
      if (other != c && source == describe(*cpu_table.cpu_slots[other].intf, CPU_INFO_FILE))
        slot.context_swapped = 1;
    // With the debugger on, each configured CPU swaps, so its context buffer is filled whenever it
    // is deactivated.
    if (run_state.debugger_active)
      slot.context_swapped = 1;

    for (int line = 0; line < 8; ++line) {
      cpu_intf_state.irqline_state[c * 8 + line] = PIN_OFF;
      cpu_intf_state.irqline_vector[c * 8 + line] = r.initial_vector;
    }
    state_registry_tag_set(c + 1);
    r.power_on();
    // Saved right after power-on, before the next CPU on the same core powers on and changes the
    // shared variables.
    if (slot.context_swapped)
      r.copy_context_out(slot.context);
  }

  state_registry_tag_set(0);
  // The item lengths follow cpu_total: a machine with two CPUs registers 2 enables and 16 line
  // states.
  state_item_u8("cpu", 0, "irq enable", cpu_intf_state.irq_enable, cpu_table.cpu_total);
  state_item_i32("cpu", 0, "irq vector", cpu_intf_state.irq_vector, cpu_table.cpu_total);
  state_item_u8("cpu", 0, "irqline state", cpu_intf_state.irqline_state, 8 * cpu_table.cpu_total);
  state_item_i32("cpu", 0, "irqline vector", cpu_intf_state.irqline_vector, 8 * cpu_table.cpu_total);
  state_item_i32("cpu", 0, "watchdog count", &cpu_intf_state.watchdog_counter, 1);

  sched_reset_all();
  main_loop_timers_forget();  // the pool they came from is empty again
}

void cpu_shutdown_all() {
  for (int c = 0; c < cpu_table.cpu_total; ++c) {
    const CpuIntfEntry& r = row(c);
    if (r.power_off)
      r.power_off();
  }
  free_contexts();
  // Cleared last, since the loop above counts by it. From here on configured() refuses every
  // index, so the indexed queries answer 0 or empty text.
  cpu_table.cpu_total = 0;
}

// Does not save the CPU that was active before. A caller interrupting a live CPU has to deactivate
// that one first, as on_indexed_cpu does.
void cpu_activate(int cpu) {
  if (!valid_cpu(cpu))
    return;
  cpu_table.active_cpu = cpu;
  memory_switch_cpu(cpu);
  if (cpu_table.cpu_slots[cpu].context_swapped)
    row(cpu).copy_context_in(cpu_table.cpu_slots[cpu].context);
}

// Saves only: active_cpu and the memory system stay on this CPU until the caller changes them.
void cpu_deactivate(int cpu) {
  if (valid_cpu(cpu) && cpu_table.cpu_slots[cpu].context_swapped)
    row(cpu).copy_context_out(cpu_table.cpu_slots[cpu].context);
}

// ---------------------------------------------------------------------------
// Scheduled line changes.

void cpu_nmi_input_schedule(int cpu, int state) {
  // The stop test is made when the request arrives. The callback does not repeat it, so a request
  // already queued still reaches a CPU that stops in the meantime.
  if (!valid_cpu(cpu) || stopped(cpu))
    return;
  schedule(pack(cpu, state, 3), cpu_manualnmicallback);
}

void cpu_irq_input_schedule(int cpu, int line, int state) {
  if (!valid_cpu(cpu) || stopped(cpu))
    return;
  schedule(pack((line & 7) | cpu << 3, state, 6), cpu_manualirqcallback);
}

void cpu_interrupt_code_schedule(int cpu, int code) {
  if (!valid_cpu(cpu) || stopped(cpu))
    return;
  schedule(pack(cpu, code, 3), interrupt_request_tick);
}

// Unlike the NMI, IRQ and interrupt code requests, this one is queued for a stopped CPU as well.
void cpu_on_chip_irq_request(int cpu, int parameter) {
  if (valid_cpu(cpu))
    schedule(pack(cpu, parameter, 3), on_chip_irq_tick);
}

void cpu_line_drop_schedule(int cpu) {
  if (valid_cpu(cpu))
    schedule(cpu, clear_interrupts_tick);
}

// Must accept a stopped CPU: the release that ends the wait on the reset line comes through here
// while the CPU is still stopped. The same holds for the halt line below.
void cpu_reset_input_schedule(int cpu, int state) {
  if (valid_cpu(cpu))
    schedule(pack(cpu, state, 3), reset_line_tick);
}

void cpu_halt_input_schedule(int cpu, int state) {
  if (valid_cpu(cpu))
    schedule(pack(cpu, state, 3), halt_line_tick);
}

void cpu_manualnmicallback(int param) {
  int cpu = param & 7;
  on_cpu(cpu, [&](const CpuIntfEntry&) { nmi_apply(cpu, param >> 3); });
}

void cpu_manualirqcallback(int param) {
  int cpu = (param >> 3) & 7;
  on_cpu(cpu, [&](const CpuIntfEntry&) { irq_apply(cpu, param & 7, param >> 6); });
}

// ---------------------------------------------------------------------------
// Immediate line operations.

void cpu_take_interrupt_code(int cpu, int (*source)(), int code) {
  if (!valid_cpu(cpu) || stopped(cpu))
    return;
  // The source is called with the CPU active, because sources such as irq_code_source find their
  // CPU through current(). When a source is given, its answer replaces the code argument.
  on_cpu(cpu, [&](const CpuIntfEntry& r) {
    if (source)
      code = source();
    // The "no interrupt" code is tested before the NMI code, so it wins if a row gives both the
    // same value.
    if (code == r.no_irq_code)
      return;
    if (code == r.nmi_code) {
      nmi_apply(cpu, PIN_PULSE);
      return;
    }
    if (r.irq_line_count > 0)
      cpu_intf_state.irqline_vector[cpu * 8] = code;
    irq_apply(cpu, 0, PIN_HELD);
  });
}

void cpu_raise_on_chip_irq(int cpu, int parameter) {
  if (!valid_cpu(cpu))
    return;
  on_cpu(cpu, [&](const CpuIntfEntry& r) {
    if (r.raise_on_chip_irq)
      r.raise_on_chip_irq(parameter);
  });
  // Sent even when the core has no on-chip interrupt entry.
  trigger_broadcast(TRIG_CPU_INTERRUPT + cpu);
}

void cpu_drop_all_lines(int cpu) {
  if (!valid_cpu(cpu))
    return;
  on_cpu(cpu, [](const CpuIntfEntry& r) {
    r.nmi_pin(0);
    for (int line = 0; line < r.irq_line_count; ++line)
      r.int_pin(line, 0);
  });
}

void cpu_reset_one(int cpu) {
  if (!valid_cpu(cpu))
    return;
  // Slots past cpu_total have no configuration to read, so they reset with a null argument.
  const void* argument = cpu < cpu_table.cpu_total ? Machine->config->cpus[cpu].reset_argument : nullptr;
  on_cpu(cpu, [&](const CpuIntfEntry& r) {
    r.hard_reset(argument);
    // Installed after the hard reset, so a core whose reset clears its callback still ends up with
    // it.
    r.ack_hook_install(irq_ack_functions[cpu]);
  });
}

void timed_irq_tick(int cpu) {
  if (!configured(cpu))
    return;
  int (*source)() = Machine->config->cpus[cpu].timed_irq_source;
  // The code 0 is a filler: with a source given, cpu_take_interrupt_code replaces it. A CPU
  // without a source gets no timed interrupt.
  if (source)
    cpu_take_interrupt_code(cpu, source, 0);
}

// ---------------------------------------------------------------------------
// Vectors and gates.

void cpu_irq_input_vector_store(int cpu, int line, int vector) {
  cpu &= 7;
  line &= 7;
  if (line < row(cpu).irq_line_count)
    cpu_intf_state.irqline_vector[cpu * 8 + line] = vector;
}

void cpu_irq_ack_hook_set(int cpu, int (*hook)(int line)) {
  if (valid_cpu(cpu))
    cpu_intf_state.irq_ack_hooks[cpu] = hook;
}

void cpu_irq_gate_set(int cpu, int enable) {
  if (!valid_cpu(cpu))
    return;
  cpu_intf_state.irq_enable[cpu] = static_cast<uint8_t>(enable);
  // The gate is consulted only when a source makes a code, so a line already held would still
  // interrupt after the gate closes. Dropping the lines withdraws it.
  if (enable == 0)
    cpu_line_drop_schedule(cpu);
}

void irq_gate_w(uint32_t, int data) {
  int cpu = current();
  cpu_intf_state.irq_enable[cpu] = static_cast<uint8_t>(data);
  // Tested on the low byte because only that is stored: a write of 0x100 closes the gate.
  if ((data & 0xff) == 0)
    cpu_line_drop_schedule(cpu);
}

void irq_data_bus_w(uint32_t, int data) {
  int cpu = current();
  int byte = data & 0xff;
  // A pending interrupt carries the old vector, so a new value withdraws it. Writing the same
  // value again leaves pending lines untouched.
  if (byte != cpu_intf_state.irq_vector[cpu]) {
    cpu_intf_state.irq_vector[cpu] = byte;
    cpu_line_drop_schedule(cpu);
  }
}

void irq_data_bus_w_cpu0(uint32_t offset, int data) { irq_data_bus_w_of<0>(offset, data); }
void irq_data_bus_w_cpu1(uint32_t offset, int data) { irq_data_bus_w_of<1>(offset, data); }
void irq_data_bus_w_cpu2(uint32_t offset, int data) { irq_data_bus_w_of<2>(offset, data); }
void irq_data_bus_w_cpu3(uint32_t offset, int data) { irq_data_bus_w_of<3>(offset, data); }
void irq_data_bus_w_cpu4(uint32_t offset, int data) { irq_data_bus_w_of<4>(offset, data); }
void irq_data_bus_w_cpu5(uint32_t offset, int data) { irq_data_bus_w_of<5>(offset, data); }
void irq_data_bus_w_cpu6(uint32_t offset, int data) { irq_data_bus_w_of<6>(offset, data); }
void irq_data_bus_w_cpu7(uint32_t offset, int data) { irq_data_bus_w_of<7>(offset, data); }

// ---------------------------------------------------------------------------
// Interrupt code sources.

int irq_code_source() {
  int cpu = current();
  const CpuIntfEntry& r = row(cpu);
  // With the gate closed the answer is the core's "no interrupt" code, which
  // cpu_take_interrupt_code discards without touching a line.
  if (!cpu_intf_state.irq_enable[cpu])
    return r.no_irq_code;
  return r.irq_code == IRQ_USE_STORED_VECTOR ? cpu_intf_state.irq_vector[cpu] : r.irq_code;
}

int nmi_code_source() {
  const CpuIntfEntry& r = row(current());
  // NMIs made this way pass the same enable flag as IRQs; direct requests through
  // cpu_nmi_input_schedule do not look at it.
  return cpu_intf_state.irq_enable[current()] ? r.nmi_code : r.no_irq_code;
}

int no_interrupt_source() { return row(current()).no_irq_code; }

// ---------------------------------------------------------------------------
// The three query families: each subject resolves to a row (or none), and one
// accessor per answer reads it. No row answers 0 or the empty text; an index
// or a type without a row answers the default window layout.

namespace {

// The active CPU, or CPU 0 when none; its texts and listing need an active CPU.
const CpuIntfEntry* slice_row() { return &row(current()); }
const CpuIntfEntry* active_row() { return valid_cpu(cpu_table.active_cpu) ? &row(cpu_table.active_cpu) : nullptr; }
const CpuIntfEntry* indexed_row(int cpu) { return configured(cpu) ? &row(cpu) : nullptr; }

// Reads any row member through a member pointer, with T taken from the member's type, so a missing
// row gives that type's zero.
template <typename T>
T field(const CpuIntfEntry* r, T CpuIntfEntry::*member) {
  return r ? r->*member : T{};
}

uint32_t addr_mask(const CpuIntfEntry* r) { return low_bits_mask(field(r, &CpuIntfEntry::addr_bits)); }
const char* text(const CpuIntfEntry* r, int index) { return r ? describe(*r, index) : ""; }
const char* window_layout(const CpuIntfEntry* r) {
  return r ? describe(*r, CPU_INFO_WIN_LAYOUT) : default_window_layout;
}

}  // namespace

uint32_t slice_cpu_addr_mask() { return addr_mask(slice_row()); }
int slice_cpu_addr_shift() { return field(slice_row(), &CpuIntfEntry::addr_shift); }
int slice_cpu_byte_order() { return field(slice_row(), &CpuIntfEntry::byte_order); }
int slice_cpu_alignment() { return field(slice_row(), &CpuIntfEntry::alignment); }
int slice_cpu_max_inst_len() { return field(slice_row(), &CpuIntfEntry::max_inst_len); }
const char* slice_cpu_name() { return text(active_row(), CPU_INFO_NAME); }
const char* slice_cpu_family() { return text(active_row(), CPU_INFO_FAMILY); }
const char* slice_cpu_version() { return text(active_row(), CPU_INFO_VERSION); }
const char* slice_cpu_source_file() { return text(active_row(), CPU_INFO_FILE); }
const char* slice_cpu_credits() { return text(active_row(), CPU_INFO_CREDITS); }
const char* slice_cpu_register_layout() { return text(active_row(), CPU_INFO_REG_LAYOUT); }
// With no active CPU this answers the empty text, whereas the indexed and type forms fall back to
// default_window_layout.
const char* slice_cpu_window_layout() { return text(active_row(), CPU_INFO_WIN_LAYOUT); }
const char* slice_cpu_flags_text() { return text(active_row(), CPU_INFO_FLAGS); }
const char* slice_cpu_info_text(int index) { return text(active_row(), index); }

int indexed_cpu_addr_bits(int cpu) { return field(indexed_row(cpu), &CpuIntfEntry::addr_bits); }
uint32_t indexed_cpu_addr_mask(int cpu) { return addr_mask(indexed_row(cpu)); }
int indexed_cpu_byte_order(int cpu) { return field(indexed_row(cpu), &CpuIntfEntry::byte_order); }
int indexed_cpu_data_bus_width(int cpu) { return field(indexed_row(cpu), &CpuIntfEntry::data_bus_width); }
int indexed_cpu_alignment(int cpu) { return field(indexed_row(cpu), &CpuIntfEntry::alignment); }
int indexed_cpu_max_inst_len(int cpu) { return field(indexed_row(cpu), &CpuIntfEntry::max_inst_len); }
// These texts are asked for without a context swap, so they suit answers that do not depend on
// registers. Register and flag texts go through indexed_cpu_info_text, which swaps.
const char* indexed_cpu_name(int cpu) { return text(indexed_row(cpu), CPU_INFO_NAME); }
const char* indexed_cpu_family(int cpu) { return text(indexed_row(cpu), CPU_INFO_FAMILY); }
const char* indexed_cpu_version(int cpu) { return text(indexed_row(cpu), CPU_INFO_VERSION); }
const char* cpu_source_file_of(int cpu) { return text(indexed_row(cpu), CPU_INFO_FILE); }
const char* indexed_cpu_credits(int cpu) { return text(indexed_row(cpu), CPU_INFO_CREDITS); }
const char* indexed_cpu_register_layout(int cpu) { return text(indexed_row(cpu), CPU_INFO_REG_LAYOUT); }
const char* indexed_cpu_window_layout(int cpu) { return window_layout(indexed_row(cpu)); }

int intf_row_addr_bits(uint32_t type) { return field(cpu_intf_row_of_type(type), &CpuIntfEntry::addr_bits); }
uint32_t intf_row_addr_mask(uint32_t type) { return addr_mask(cpu_intf_row_of_type(type)); }
int intf_row_addr_shift(uint32_t type) { return field(cpu_intf_row_of_type(type), &CpuIntfEntry::addr_shift); }
int intf_row_byte_order(uint32_t type) { return field(cpu_intf_row_of_type(type), &CpuIntfEntry::byte_order); }
int intf_row_data_bus_width(uint32_t type) { return field(cpu_intf_row_of_type(type), &CpuIntfEntry::data_bus_width); }
int intf_row_alignment(uint32_t type) { return field(cpu_intf_row_of_type(type), &CpuIntfEntry::alignment); }
int intf_row_max_inst_len(uint32_t type) { return field(cpu_intf_row_of_type(type), &CpuIntfEntry::max_inst_len); }
const char* intf_row_name(uint32_t type) { return text(cpu_intf_row_of_type(type), CPU_INFO_NAME); }
const char* intf_row_family(uint32_t type) { return text(cpu_intf_row_of_type(type), CPU_INFO_FAMILY); }
const char* intf_row_version(uint32_t type) { return text(cpu_intf_row_of_type(type), CPU_INFO_VERSION); }
const char* intf_row_source_file(uint32_t type) { return text(cpu_intf_row_of_type(type), CPU_INFO_FILE); }
const char* intf_row_credits(uint32_t type) { return text(cpu_intf_row_of_type(type), CPU_INFO_CREDITS); }
const char* intf_row_register_layout(uint32_t type) { return text(cpu_intf_row_of_type(type), CPU_INFO_REG_LAYOUT); }
const char* intf_row_window_layout(uint32_t type) { return window_layout(cpu_intf_row_of_type(type)); }

// ---------------------------------------------------------------------------
// Operations on the active CPU.

void slice_cpu_index_set(int index) { cpu_table.active_cpu = index; }
void slice_cpu_pc_set(unsigned pc) { row(current()).pc_poke(pc); }
unsigned slice_cpu_sp() { return row(current()).sp_peek(); }
void slice_cpu_sp_set(unsigned sp) { row(current()).sp_poke(sp); }
int slice_cpu_context_out(void* buffer) { return row(current()).copy_context_out(buffer); }
void slice_cpu_context_in(const void* buffer) { row(current()).copy_context_in(buffer); }

const uint8_t* slice_cpu_cycle_table(int which) {
  const CpuIntfEntry& r = row(current());
  return r.timing_table ? r.timing_table(which) : nullptr;
}

// Ignored when the core has no replaceable tables.
void slice_cpu_cycle_table_set(int which, const uint8_t* table) {
  const CpuIntfEntry& r = row(current());
  if (r.timing_table_replace)
    r.timing_table_replace(which, table);
}

unsigned slice_cpu_register(int index) { return row(current()).register_peek(index); }
void slice_cpu_register_set(int index, unsigned value) { row(current()).register_poke(index, value); }
void slice_cpu_fetch_base_set(uint32_t address) { row(current()).set_opcode_base(address); }

// With no active CPU the buffer is left unwritten, so check for 0 before using it.
unsigned slice_cpu_disassemble(char* buffer, unsigned pc) {
  const CpuIntfEntry* r = active_row();
  return r ? r->listing_slot(buffer, pc) : 0;
}

uint32_t slice_cpu_pc_address() {
  const CpuIntfEntry& r = row(current());
  uint32_t pc = r.pc_peek();
  // A negative shift means a left shift, and the count is negated because shifting by a negative
  // count is undefined. PC 0x100 becomes 0x20 with a shift of 3 and 0x200 with a shift of -1.
  uint32_t shifted = r.addr_shift >= 0 ? pc >> r.addr_shift : pc << -r.addr_shift;
  return static_cast<uint32_t>(r.program_offset) + shifted;
}

// ---------------------------------------------------------------------------
// Cycles of the active CPU.

namespace {
int32_t counter_now() {
  const int32_t* counter = row(current()).cycles_left_ptr;
  return counter ? *counter : 0;
}
}  // namespace

// The core counts down from the budget: 1000 requested with 400 left means 600 run.
int cpu_slice_cycles_run() { return cpu_intf_state.slice_budget - counter_now(); }
int cpu_cycles_left() { return counter_now(); }
int cpu_cycles_since_reset() {
  // Summed as unsigned so that a long run wraps around instead of overflowing a signed int. A
  // total of 5000, a budget of 1000 and 400 left give 5600.
  uint32_t total = static_cast<uint32_t>(cpu_table.cpu_slots[current()].total_cycles);
  return static_cast<int>(static_cast<uint32_t>(cpu_intf_state.slice_budget) + total -
                          static_cast<uint32_t>(counter_now()));
}

// ---------------------------------------------------------------------------
// Operations on other CPUs, their contexts swapped around the call.

unsigned indexed_cpu_register(int cpu, int index) {
  if (!configured(cpu))
    return 0;
  return on_indexed_cpu(cpu, [&](const CpuIntfEntry& r) { return r.register_peek(index); });
}

void indexed_cpu_register_set(int cpu, int index, unsigned value) {
  // For a CPU that is not active, the new value lands in the core and reaches its context when
  // on_indexed_cpu deactivates it again.
  if (configured(cpu))
    on_indexed_cpu(cpu, [&](const CpuIntfEntry& r) { r.register_poke(index, value); });
}

unsigned indexed_cpu_disassemble(int cpu, char* buffer, unsigned pc) {
  if (!configured(cpu))
    return 0;
  return on_indexed_cpu(cpu, [&](const CpuIntfEntry& r) { return r.listing_slot(buffer, pc); });
}

const char* indexed_cpu_flags_text(int cpu) { return indexed_cpu_info_text(cpu, CPU_INFO_FLAGS); }

const char* indexed_cpu_info_text(int cpu, int index) {
  if (!configured(cpu))
    return "";
  // The pointer is returned after the contexts have been swapped back. It may point into a buffer
  // the core reuses, so copy the text before asking for more.
  return on_indexed_cpu(cpu, [&](const CpuIntfEntry& r) { return describe(r, index); });
}

const char* indexed_cpu_state_text(int cpu) {
  if (!configured(cpu))
    return "";
  return on_indexed_cpu(cpu, [](const CpuIntfEntry&) { return cpu_state_text(); });
}

void* cpu_context_buffer(int cpu) { return valid_cpu(cpu) ? cpu_table.cpu_slots[cpu].context : nullptr; }
int cpu_needs_context_copy(int cpu) { return valid_cpu(cpu) ? cpu_table.cpu_slots[cpu].context_swapped : 0; }
int cpu_is_running(int cpu) { return valid_cpu(cpu) && !stopped(cpu) ? 1 : 0; }

void all_cpu_states_to_stdout() {
  // Each text is printed before the next is built, since cpu_state_text returns the same static
  // buffer every time.
  for (int cpu = 0; cpu < cpu_table.cpu_total; ++cpu) std::puts(indexed_cpu_state_text(cpu));
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// State text.

const char* cpu_state_text() {
  static char text[4096];
  TextOut out{text, sizeof text};
  text[0] = 0;
  int cpu = current();
  const CpuIntfEntry& r = row(cpu);
  out.add("CPU #%d [%s]\n", slice_cpu_index(), describe(r, CPU_INFO_NAME));

  // the layout is copied first: a core may answer it from a ring of buffers
  // that the register texts below reuse
  unsigned char layout[256] = {};
  // The copy stops one byte short of the zeroed array, so a terminator is always there for the
  // loop below, even if the layout is cut.
  std::strncpy(reinterpret_cast<char*>(layout), describe(r, CPU_INFO_REG_LAYOUT), sizeof layout - 1);
  size_t line_length = 0;
  for (const unsigned char* index = layout; *index; ++index) {
    // The bytes are unsigned so that 0xff compares as 255 and indices above 127 stay positive;
    // with a signed char this test would never match.
    if (*index == 0xff) {
      out.add("\n");
      line_length = 0;
      continue;
    }
    const char* reg = describe(r, *index);
    size_t length = std::strlen(reg);
    // A register with no text takes up no column and leaves no stray space.
    if (length == 0)
      continue;
    // The extra 1 is the space after each text. At column 70 a text of 8 still fits with 79, while
    // one of 9 makes 80 and starts a new line.
    if (line_length + length + 1 > STATE_LINE_WIDTH) {
      out.add("\n");
      line_length = 0;
    }
    out.add("%s ", reg);
    line_length += length + 1;
  }

  unsigned pc = r.pc_peek();
  // Starts empty, so the line is still well formed if the core writes nothing.
  char listing[256] = "";
  r.listing_slot(listing, pc);
  // The PC is padded to one hex digit per four address bits, rounded up: 16 bits give 4 digits, so
  // 0x38 prints as 0038, and 18 bits give 5.
  out.add("\n%0*X: %s\n\n", (r.addr_bits + 3) / 4, pc, listing);
  return text;
}

// ---------------------------------------------------------------------------
// Watchdog handlers.

void watchdog_reset_w(uint32_t, int) { arm_watchdog(); }

int watchdog_reset_r(uint32_t) {
  arm_watchdog();
  return 0xff;
}

void watchdog_reset16_w(uint32_t, int, int) { arm_watchdog(); }

int watchdog_reset16_r(uint32_t) {
  arm_watchdog();
  return 0xffff;
}
