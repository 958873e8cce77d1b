-- What migrations 5 to 8 added over migrations2to4.sql: the pin time; 5 to 7 only rewrote kinds.
ALTER TABLE clipboard_item ADD COLUMN pinnedAt DATETIME;
INSERT INTO rowkit_migrations VALUES ('v5_backfillEmailKind'), ('v6_backfillCodeKind'),
  ('v7_recheckCodeKind'), ('v8_pinnedAt');
