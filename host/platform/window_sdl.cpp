// The SDL backend of the windows: not written yet. Creation and the queries
// that return a Result say so; the rest do nothing or answer "nothing there".
// A quit signal still ends the run through the shared pump.
#include "host/platform/window_backend.h"

namespace plat::window {
namespace {

Result sdl_create(const char*, int32_t, int32_t, int32_t, int32_t, Form, bool, Window*) { return err_unavailable; }
void sdl_destroy(Window) {}
void sdl_set_title(Window, const char*) {}
void sdl_set_rect(Window, const Rect&) {}
Rect sdl_get_rect(Window) { return {}; }
void sdl_set_form(Window, Form) {}
void sdl_show(Window) {}
void sdl_hide(Window) {}
void sdl_restore(Window) {}
void sdl_raise(Window) {}
bool sdl_is_minimized(Window) { return false; }
bool sdl_is_visible(Window) { return false; }
void sdl_set_min_size(Window, int32_t, int32_t) {}
Result sdl_work_area(Rect*) { return err_unavailable; }
Result sdl_desktop_mode(DisplayMode*) { return err_unavailable; }
bool sdl_has_focus() { return false; }
void sdl_cursor_visible(bool) {}
void sdl_take_events(std::vector<Event>*) {}
Window sdl_quit_window() { return no_window; }
bool sdl_accept(const Event&) { return false; }

}  // namespace

const Ops sdl_ops = {
    .create = sdl_create,
    .destroy = sdl_destroy,
    .set_title = sdl_set_title,
    .set_rect = sdl_set_rect,
    .get_rect = sdl_get_rect,
    .set_form = sdl_set_form,
    .show = sdl_show,
    .hide = sdl_hide,
    .restore = sdl_restore,
    .raise = sdl_raise,
    .is_minimized = sdl_is_minimized,
    .is_visible = sdl_is_visible,
    .set_min_size = sdl_set_min_size,
    .work_area = sdl_work_area,
    .desktop_mode = sdl_desktop_mode,
    .has_focus = sdl_has_focus,
    .cursor_visible = sdl_cursor_visible,
    .take_events = sdl_take_events,
    .quit_window = sdl_quit_window,
    .accept = sdl_accept,
};

}  // namespace plat::window
