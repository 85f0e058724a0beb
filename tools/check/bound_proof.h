// The check of a lower bound above the clique, from the pair of files that sparsecol -P writes,
// PREFIX.cnf and PREFIX.drat: step 1 reads the CNF and tests every clause against the instance
// (read_cnf, then the instance's edge pass through cnf(), then missing_edge); step 2 checks that
// the DRAT proof refutes the CNF (check_refutation). Both together prove that the instance has no
// colouring with K colours, K + 1 being the bound that the solution file claims.
#pragma once

#include "cnf_scan.h"
#include "refutation.h"
#include "solution_scan.h"

#include <chrono>
#include <optional>
#include <string>

namespace check {

// What the command line asks of the bound: the prefix of its proof files, and progress lines.
struct Proof_request {
    std::string prefix;
    bool verbose = false;
};

// A fault of either step, in one of the files, and whether it makes the claim invalid or only
// stops the check (a file that cannot be read, the memory exhausted).
struct Proof_fault {
    bool invalid = true;
    std::string path;
    Fault fault;
};

class Bound_proof {
  public:
    // room: the bytes that the proof's clauses may take, set by what limit names.
    Bound_proof(const Proof_request& request, int64_t n, uint64_t room, std::string limit);

    // Reads the CNF and tests its own faults and its colour count against the claim's bound.
    std::optional<Proof_fault> read_cnf(const Claim& claim, const std::string& solution_path);
    // For the instance's edge pass.
    Cnf_scan& cnf() { return cnf_; }
    // After the edge pass: the first clause whose pair no edge joins.
    std::optional<Proof_fault> missing_edge(const std::string& graph_path) const;
    // Reads the proof and checks it to the empty clause.
    std::optional<Proof_fault> check_refutation();

  private:
    double seconds() const;
    void progress(const char* format, ...) const;
    // The error of clauses that outgrew the room while the file at path was read.
    std::optional<Proof_fault> out_of_room(const std::string& path) const;

    Proof_request request_;
    std::string cnf_path_;
    std::string drat_path_;
    uint64_t room_;          // bytes that the refutation's clauses may take
    std::string room_limit_; // what sets that room
    Refutation refutation_;
    Cnf_scan cnf_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace check
