// The verdict on a solution file against its instance: valid (with the number of colours and
// the size of the clique, and whether they meet, or the bound above the clique that the proof
// files given show), invalid (the first fault and the line of the file that shows it), or an
// error (a file that cannot be read, or an instance that the solver refuses too).
#pragma once

#include "bound_proof.h"
#include "instance_scan.h"
#include "solution_scan.h"

#include <string>
#include <vector>

namespace check {

enum class Outcome { valid = 0, invalid = 1, error = 2 };

struct Verdict {
    Outcome outcome = Outcome::error;
    std::string text;                  // the one line for standard output
    std::vector<std::string> warnings; // lines for standard error
};

// Checks the solution file against the instance file, and with a proof request the lower bound
// of the exhaustive search that the solution file claims against the request's proof files.
Verdict check_solution(const std::string& graph_path, const std::string& solution_path,
                       const Proof_request* request = nullptr);

// The second half of check_solution, once the header of the instance has been read with scan:
// tests the claim's colouring and clique against every edge (and, with a bound proof whose CNF
// has been read, the CNF's pairs of vertices), then the bound proof's refutation, and gives the
// verdict.
Verdict check_edges(Instance_scan& scan, const std::string& graph_path, int64_t n, const Claim& claim,
                    const std::string& solution_path, Bound_proof* proof = nullptr);

} // namespace check
