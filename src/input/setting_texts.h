// The standard texts of switch settings. A driver names a switch or one of its
// settings by pointing at an entry of DEF_STR (DEF_STR[STR_DEMO_SOUNDS]), not
// at a text of its own, so that every driver spells the common settings alike
// and the table checks can tell the entries by their address. The coinage
// entries run from the most coins per credit to free play: that order is the
// order a switch's coinage settings must follow.
#pragma once

enum SettingText : int {
  STR_OFF, STR_ON, STR_NO, STR_YES, STR_LIVES, STR_BONUS_LIFE, STR_DIFFICULTY, STR_DEMO_SOUNDS,
  STR_COINAGE, STR_COIN_A, STR_COIN_B,
  STR_9C_1C, STR_8C_1C, STR_7C_1C, STR_6C_1C, STR_5C_1C, STR_4C_1C, STR_3C_1C, STR_8C_3C,
  STR_4C_2C, STR_2C_1C, STR_5C_3C, STR_3C_2C, STR_4C_3C, STR_4C_4C, STR_3C_3C, STR_2C_2C,
  STR_1C_1C, STR_4C_5C, STR_3C_4C, STR_2C_3C, STR_4C_7C, STR_2C_4C, STR_1C_2C, STR_2C_5C,
  STR_2C_6C, STR_1C_3C, STR_2C_7C, STR_2C_8C, STR_1C_4C, STR_1C_5C, STR_1C_6C, STR_1C_7C,
  STR_1C_8C, STR_1C_9C, STR_FREE_PLAY,
  STR_CABINET, STR_UPRIGHT, STR_COCKTAIL, STR_FLIP_SCREEN, STR_SERVICE_MODE, STR_UNUSED, STR_UNKNOWN,
  SETTING_TEXT_COUNT
};

constexpr int SETTING_TEXT_FIELD = 20;  // bytes per entry, terminator included

extern const char DEF_STR[SETTING_TEXT_COUNT][SETTING_TEXT_FIELD];

// The entry a name points at, or -1 for any other pointer (a text of the
// driver's own with the same letters included).
int setting_text_index(const char* name);
