// The files of -P: the CNF and the DRAT proof of the query that proved the lower bound.
#pragma once

#include "exact/colouring_query.h"
#include "state/output_file.h"

#include <string>

// One query's pair of files, PREFIX.cnf and PREFIX.drat, written to temporary files beside
// them; keep() puts both in place once the query has proved its bound, and otherwise they go
// when the object does, leaving any earlier pair as it was.
class Proof_files {
  public:
    explicit Proof_files(const std::string& prefix);

    // Opens both temporary files; false, after writing the reason on standard error, when one
    // cannot be opened.
    bool open();
    // The streams to give the query, between a successful open() and keep().
    Query_evidence evidence() const { return {cnf_.stream(), drat_.stream()}; }
    // Renames both into place; false, after writing the reason on standard error, on failure.
    bool keep();

  private:
    bool fail(const std::string& name, int error) const;

    std::string cnf_name_;
    std::string drat_name_;
    Output_file cnf_;
    Output_file drat_;
};
