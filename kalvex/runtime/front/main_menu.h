#pragma once

// The banner, the eight entries and one choice 0 to 7, which is run; the
// program ends after it (there is no return to the menu).
void kxr_menu_main();
