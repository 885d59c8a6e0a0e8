-- The program's database. The template carried inside the program is built
-- from this file; the tables are STRICT so a value of the wrong kind is
-- refused, and widths and empty-text refusals are checked constraints.
-- Text compares and sorts without regard to case (COLLATE NOCASE), as names
-- must; NOCASE folds the letters A-Z only, so "É" and "é" still differ.
-- Index names carry their table's name: SQLite's index names are
-- database-wide. AUTOINCREMENT keeps the id of a deleted row from ever being
-- given again, so rows left behind never attach to a newer alert.

CREATE TABLE alerts (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  name          TEXT COLLATE NOCASE CHECK (length(name) BETWEEN 1 AND 100),
  keywords      TEXT COLLATE NOCASE CHECK (length(keywords) <= 255),
  searchtype    INTEGER DEFAULT 0 CHECK (searchtype BETWEEN -2147483648 AND 2147483647),
  startedwithin INTEGER DEFAULT 0 CHECK (startedwithin BETWEEN -2147483648 AND 2147483647),
  category      TEXT COLLATE NOCASE CHECK (length(category) <= 50),
  usecategory   INTEGER NOT NULL DEFAULT 0,
  Eautomatic    INTEGER NOT NULL DEFAULT 0,
  automatic     INTEGER DEFAULT 0 CHECK (automatic BETWEEN -2147483648 AND 2147483647),
  searchdesc    INTEGER NOT NULL DEFAULT 0,
  misspellings  INTEGER NOT NULL DEFAULT 0,
  listedpaypal  INTEGER NOT NULL DEFAULT 0,
  minPrice      TEXT COLLATE NOCASE CHECK (length(minPrice) <= 10),
  maxPrice      TEXT COLLATE NOCASE CHECK (length(maxPrice) <= 10),
  country       TEXT COLLATE NOCASE CHECK (length(country) <= 255),
  audio         INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX alerts_id ON alerts (id);
CREATE INDEX alerts_keywords ON alerts (keywords);
-- The alert list is read in name order; an added alert is found by name.
CREATE INDEX alerts_name ON alerts (name);

CREATE TABLE auctions (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  parent       INTEGER DEFAULT 0 CHECK (parent BETWEEN -2147483648 AND 2147483647),
  ebayid       TEXT COLLATE NOCASE CHECK (length(ebayid) <= 50),
  startedTime  TEXT COLLATE NOCASE CHECK (length(startedTime) <= 50),
  localST      TEXT COLLATE NOCASE CHECK (length(localST) <= 50),
  endTime      TEXT COLLATE NOCASE CHECK (length(endTime) <= 50),
  localET      TEXT COLLATE NOCASE CHECK (length(localET) <= 50),
  auctiontitle TEXT COLLATE NOCASE,
  itemurl      TEXT COLLATE NOCASE,
  price        TEXT COLLATE NOCASE CHECK (length(price) <= 50),
  buynow       TEXT COLLATE NOCASE CHECK (length(buynow) <= 50),
  sCurren      TEXT COLLATE NOCASE,
  bidcount     TEXT COLLATE NOCASE CHECK (length(bidcount) <= 12),
  token        TEXT COLLATE NOCASE CHECK (length(token) <= 12),
  status       TEXT COLLATE NOCASE CHECK (length(status) BETWEEN 1 AND 10),
  pic          TEXT COLLATE NOCASE CHECK (length(pic) <= 75)
) STRICT;
CREATE INDEX auctions_id ON auctions (id);
CREATE INDEX auctions_pnum ON auctions (parent);
-- A check looks up each of its items by alert and item id.
CREATE INDEX auctions_parent_ebayid ON auctions (parent, ebayid);

CREATE TABLE categories (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  cBOFE     TEXT COLLATE NOCASE CHECK (length(cBOFE) <= 10),
  cAPE      TEXT COLLATE NOCASE CHECK (length(cAPE) <= 10),
  cEBID     TEXT COLLATE NOCASE CHECK (length(cEBID) <= 10),
  cLevel    TEXT COLLATE NOCASE CHECK (length(cLevel) <= 10),
  cName     TEXT COLLATE NOCASE CHECK (length(cName) <= 75),
  cParentID TEXT COLLATE NOCASE CHECK (length(cParentID) BETWEEN 1 AND 50),
  cExpired  TEXT COLLATE NOCASE CHECK (length(cExpired) <= 10),
  cIAFC     TEXT COLLATE NOCASE CHECK (length(cIAFC) <= 10),
  cVirt     TEXT COLLATE NOCASE CHECK (length(cVirt) <= 10),
  cLeaf     TEXT COLLATE NOCASE CHECK (length(cLeaf) <= 10),
  cORPA     TEXT COLLATE NOCASE CHECK (length(cORPA) <= 10),
  cLSD      TEXT COLLATE NOCASE CHECK (length(cLSD) <= 10),
  cToken    TEXT COLLATE NOCASE CHECK (length(cToken) BETWEEN 1 AND 12)
) STRICT;
CREATE INDEX categories_id ON categories (id);
CREATE INDEX categories_ID1 ON categories (cEBID);
CREATE INDEX categories_ParentID ON categories (cParentID);
