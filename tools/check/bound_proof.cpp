// The two steps of a bound's proof. Reads PREFIX.cnf once (into the refutation's clauses and the
// pairs that the instance must join) and streams PREFIX.drat step by step, so that the memory
// held is that of the clauses alive, never the proof's length, within the room it is given. Progress lines under -v go
// to standard error, timed with a steady clock.
#include "bound_proof.h"

#include "proof_steps.h"

#include <cstdarg>
#include <cstdio>

namespace check {

// Members are built in the order of the class, not of this list, so refutation_ has to stay
// declared before cnf_, which is handed it here. start_ comes last: the times in progress lines
// count from the end of construction.
Bound_proof::Bound_proof(const Proof_request& request, int64_t n, uint64_t room, std::string limit)
    : request_(request), cnf_path_(request.prefix + ".cnf"), drat_path_(request.prefix + ".drat"), room_(room),
      room_limit_(std::move(limit)), refutation_(room), cnf_(n, refutation_), start_(std::chrono::steady_clock::now()) {
}

double Bound_proof::seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// Takes printf arguments, so a conversion that doesn't match its argument is undefined behaviour;
// callers cast their 64-bit counters to unsigned long long for %llu. The time and the line feed
// are added here, so a format brings no line feed of its own.
void Bound_proof::progress(const char* format, ...) const {
    if (!request_.verbose) return;
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("c sparsecol-check: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fprintf(stderr, " (%.2f s)\n", seconds());
    va_end(arguments);
}

std::optional<Proof_fault> Bound_proof::out_of_room(const std::string& path) const {
    return Proof_fault{false,
                       path,
                       {0, "not enough memory for the proof's clauses: this process may use " +
                               std::to_string(room_ >> 20) + " MB (" + room_limit_ + ")"}};
}

// Returns nothing only if the CNF was read to its end, each of its clauses fits a colouring and
// its K is one below the claimed bound. The pairs it collected are still untested then; that takes
// the edge pass and missing_edge.
std::optional<Proof_fault> Bound_proof::read_cnf(const Claim& claim, const std::string& solution_path) {
    if (!claim.exhaustive)
        return Proof_fault{true,
                           solution_path,
                           {claim.lower_bound_line,
                            "the proof files refute a CNF, but the solution file claims no lower bound of the "
                            "exhaustive search (an 'x L exhaustive N M' line)"}};
    Text_input in(cnf_path_);
    if (!in.is_open()) return Proof_fault{false, cnf_path_, {0, in.failure()}};
    std::optional<Fault> fault = cnf_.read(in);
    // These three tests depend on their order. Cnf_scan::read also returns a fault when the file
    // can't be read, and tested first that fault would wrongly make the claim invalid. Lack of
    // room comes before the scan's own fault for the same reason: it only stops the check.
    if (!in.failure().empty()) return Proof_fault{false, cnf_path_, {0, in.failure()}};
    if (refutation_.out_of_room()) return out_of_room(cnf_path_);
    if (fault) return Proof_fault{true, cnf_path_, *fault};
    // Refuting K colours proves that K + 1 are needed, so a CNF for 6 colours matches a claimed
    // bound of 7 and no other. The sum is taken in 64 bits so that it can't overflow an int.
    if (cnf_.colours() + int64_t{1} != claim.lower_bound)
        return Proof_fault{true,
                           cnf_path_,
                           {cnf_.colours_line(), "the CNF asks for a colouring with " + std::to_string(cnf_.colours()) +
                                                     " colours, whose refutation proves the bound " +
                                                     std::to_string(cnf_.colours() + 1) + ", not the " +
                                                     std::to_string(claim.lower_bound) + " of " + solution_path + ":" +
                                                     std::to_string(claim.lower_bound_line)}};
    progress("%s: %d vertices in %d colours, %llu clauses read", cnf_path_.c_str(), cnf_.vertices(), cnf_.colours(),
             static_cast<unsigned long long>(cnf_.clauses()));
    return std::nullopt;
}

// Meaningful only after read_cnf has succeeded and the instance's edges have gone through cnf(): a
// pair that has not been marked by then counts as not adjacent.
std::optional<Proof_fault> Bound_proof::missing_edge(const std::string& graph_path) const {
    if (auto fault = cnf_.missing_edge(graph_path)) return Proof_fault{true, cnf_path_, *fault};
    progress("%s: every clause belongs to the colourings of %s", cnf_path_.c_str(), graph_path.c_str());
    return std::nullopt;
}

// Steps between two looks at the clock for -v.
static constexpr uint64_t steps_between_looks = 1u << 14;

// Adds and deletes clauses in the order of the proof, since a lemma may rest on the ones before it
// and on what is still alive. Works on the clauses that read_cnf left in refutation_, so it has to
// come after it.
std::optional<Proof_fault> Bound_proof::check_refutation() {
    Text_input in(drat_path_);
    if (!in.is_open()) return Proof_fault{false, drat_path_, {0, in.failure()}};
    Proof_steps steps(in);
    progress("%s: a %s DRAT proof", drat_path_.c_str(), steps.binary() ? "binary" : "text");
    Proof_step step;
    double last_said = seconds();
    // Stops at the first step that refutes the CNF, so steps after that are not looked at. count
    // numbers lemmas and deletions together from 1, which is the step number in the message below.
    for (uint64_t count = 1; !refutation_.refuted() && steps.next(step); ++count) {
        if (step.deletion) {
            refutation_.delete_clause(step.literals);
        } else if (!refutation_.add_lemma(step.literals)) {
            // A binary proof has no lines: its position is a byte offset, which goes into the text
            // while the line stays 0. In a text proof the position is the line itself.
            const std::string at = steps.binary() ? "byte " + std::to_string(step.position) + ": " : "";
            return Proof_fault{true,
                               drat_path_,
                               {steps.binary() ? 0 : step.position,
                                at + "lemma " + std::to_string(refutation_.lemmas()) + " (step " +
                                    std::to_string(count) +
                                    ") is not implied: neither unit propagation of its negation nor its "
                                    "resolvents on its first literal give a conflict"}};
        }
        // Looked at after each step, so that the check ends soon after the clauses outgrow the
        // room.
        if (refutation_.out_of_room()) return out_of_room(drat_path_);
        // The cheap tests come first, so the clock is read once in 16384 steps at most, and not at
        // all without -v. The last test keeps the lines at least a second apart.
        if (request_.verbose && count % steps_between_looks == 0 && seconds() - last_said >= 1) {
            last_said = seconds();
            progress("%llu lemmas checked, %llu deletions", static_cast<unsigned long long>(refutation_.lemmas()),
                     static_cast<unsigned long long>(refutation_.deletions()));
        }
    }
    // The loop also ends when no further step can be read. If the file itself failed, the check
    // merely stops; if the bytes were read but form no proper step, the proof is at fault and the
    // claim invalid.
    if (steps.fault()) {
        const bool unreadable = !in.failure().empty();
        return Proof_fault{!unreadable, drat_path_, *steps.fault()};
    }
    // Lemmas that all hold prove nothing by themselves: without the empty clause the CNF may still
    // have a solution.
    if (!refutation_.refuted())
        return Proof_fault{true,
                           drat_path_,
                           {0, "the proof ends without deriving the empty clause (" +
                                   std::to_string(refutation_.lemmas()) + " lemmas checked)"}};
    progress("%s: the empty clause derived; %llu lemmas checked (%llu RAT), %llu deletions (%llu kept as units of the "
             "top level, %llu of no alive clause)",
             drat_path_.c_str(), static_cast<unsigned long long>(refutation_.lemmas()),
             static_cast<unsigned long long>(refutation_.rat_lemmas()),
             static_cast<unsigned long long>(refutation_.deletions()),
             static_cast<unsigned long long>(refutation_.kept_units()),
             static_cast<unsigned long long>(refutation_.unmatched_deletions()));
    return std::nullopt;
}

} // namespace check
