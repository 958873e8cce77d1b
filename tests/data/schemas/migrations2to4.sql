-- What migrations 2 to 4 added over migration1.sql: full-text search, videos, audio.
CREATE VIRTUAL TABLE clipboard_item_fts USING fts5(previewTitle, textContent, url,
  content='clipboard_item', content_rowid='id');
CREATE TRIGGER __clipboard_item_fts_ai AFTER INSERT ON clipboard_item BEGIN
  INSERT INTO clipboard_item_fts(rowid, previewTitle, textContent, url)
  VALUES (new.id, new.previewTitle, new.textContent, new.url);
END;
CREATE TRIGGER __clipboard_item_fts_ad AFTER DELETE ON clipboard_item BEGIN
  INSERT INTO clipboard_item_fts(clipboard_item_fts, rowid, previewTitle, textContent, url)
  VALUES ('delete', old.id, old.previewTitle, old.textContent, old.url);
END;
CREATE TRIGGER __clipboard_item_fts_au AFTER UPDATE ON clipboard_item BEGIN
  INSERT INTO clipboard_item_fts(clipboard_item_fts, rowid, previewTitle, textContent, url)
  VALUES ('delete', old.id, old.previewTitle, old.textContent, old.url);
  INSERT INTO clipboard_item_fts(rowid, previewTitle, textContent, url)
  VALUES (new.id, new.previewTitle, new.textContent, new.url);
END;
ALTER TABLE clipboard_item ADD COLUMN videoRelativePath TEXT;
ALTER TABLE clipboard_item ADD COLUMN audioRelativePath TEXT;
INSERT INTO rowkit_migrations VALUES ('v2_fts'), ('v3_video'), ('v4_audio');
