// The global-hotkey registry lives in this folder.
