-- The history as the first release left it: migration 1 applied.
CREATE TABLE rowkit_migrations (identifier TEXT NOT NULL PRIMARY KEY);
CREATE TABLE clipboard_item (
  id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, textContent TEXT, url TEXT,
  imageRelativePath TEXT, thumbnailRelativePath TEXT, previewTitle TEXT NOT NULL,
  sourceBundleID TEXT, sourceAppName TEXT, contentHash TEXT NOT NULL,
  byteSize INTEGER NOT NULL DEFAULT 0, isPinned BOOLEAN NOT NULL DEFAULT 0,
  createdAt DATETIME NOT NULL, lastCopiedAt DATETIME NOT NULL);
CREATE INDEX clipboard_item_on_contentHash ON clipboard_item(contentHash);
CREATE INDEX idx_clipboard_lastCopiedAt ON clipboard_item(lastCopiedAt);
INSERT INTO rowkit_migrations VALUES ('v1_createClipboardItem');
