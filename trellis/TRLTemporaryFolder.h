#pragma once
// TRLTemporaryFolder — empties the app's own temporary folder when the app
// terminates. Only the current app container's tmp folder is ever swept:
// with no container (a tool, a test) nothing is deleted and the line
// "Temporary folder not swept: no app container is current." is logged, since
// the process's fallback folder ($TMPDIR, /tmp) belongs to the whole machine.
// Main thread.

class TRLTemporaryFolder {
public:
    // Deletes every file and folder in <container>/tmp, logging
    // "Failed to delete: <path> (error: <description>)" for each that fails.
    static void sweep();
};
