#pragma once

// The banner, the eight entries and one choice 0 to 7, which is run; the
// program ends after it (there is no return to the menu).
void kxr_menu_main();

// "This entry is not available in this build yet." (entry 2 and the swap
// configuration screens).
void kxr_entry_not_available();
