#pragma once

// The start-up check of this build's required processor and OS features.
// A missing feature is only a warning: after one ENTER the program goes on.
void check_processor_features();
