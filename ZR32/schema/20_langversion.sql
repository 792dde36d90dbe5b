-- The version of the texts loaded for each language.
CREATE TABLE IF NOT EXISTS TESKTEXT_LANGVERSION (
  szLangName char(255) NOT NULL,
  szLangVersion char(255) default 'NULL',
  PRIMARY KEY (szLangName)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
