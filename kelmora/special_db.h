// CSpecialDB: the exchange library's connection to a data source.
#pragma once

class CSpecialDB {
 public:
  virtual ~CSpecialDB() = default;
  virtual void Close() {}
};
