-- Parameter lists: a list name is unique, so an insert of a name that
-- exists is dropped. The entries are kept byte for byte.
CREATE TABLE IF NOT EXISTS PARLIST (
  szParListName VARCHAR(16) NOT NULL,
  szParListTitle VARCHAR(30) NOT NULL,
  byCnt TINYINT UNSIGNED NOT NULL,
  pa VARBINARY(1000) NOT NULL,
  PRIMARY KEY (szParListName)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS PARLISTZRSC (
  szParListName VARCHAR(16) NOT NULL,
  szParListTitle VARCHAR(30) NOT NULL,
  byCnt TINYINT UNSIGNED NOT NULL,
  pa VARBINARY(1200) NOT NULL,
  domain VARCHAR(7) NOT NULL,
  subnet VARCHAR(7) NOT NULL,
  PRIMARY KEY (szParListName)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
