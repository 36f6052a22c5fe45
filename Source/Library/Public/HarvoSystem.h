// Public functions: start-up, message processing and shut-down.
#pragma once

namespace Harvo {

// Starts the library and opens the main window; 0, or -1 on failure.
int StartLibrary();
// Ends everything StartLibrary started; 0.
int EndLibrary();
// One pass of window messages and per-frame services; 0, or -1 once a quit was requested.
int DispatchWindowMessages();

} // namespace Harvo
