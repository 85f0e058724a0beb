// The proof files. Written through Output_file, so that a reader never sees half a proof and a
// signal that ends the process removes the temporary files.
#include "exact/proof_files.h"

#include "state/messages.h"

#include <cstring>

Proof_files::Proof_files(const std::string& prefix)
    : cnf_name_(prefix + ".cnf"), drat_name_(prefix + ".drat"), cnf_(".sparsecol-cnf-"), drat_(".sparsecol-drat-") {}

bool Proof_files::fail(const std::string& name, int error) const {
    explain(name, std::string("cannot write the proof: ") + std::strerror(error));
    return false;
}

bool Proof_files::open() {
    if (!cnf_.open(cnf_name_)) return fail(cnf_name_, cnf_.error());
    if (!drat_.open(drat_name_)) return fail(drat_name_, drat_.error());
    return true;
}

bool Proof_files::keep() {
    if (!cnf_.commit()) return fail(cnf_name_, cnf_.error());
    if (!drat_.commit()) return fail(drat_name_, drat_.error());
    return true;
}
