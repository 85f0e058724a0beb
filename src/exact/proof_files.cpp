// The proof files. Written through Output_file as replacements only, so that a reader never sees
// half a proof nor one rewritten in place, and a signal that ends the process removes the
// temporary files. The proof goes through a stream of its own that counts and digests the bytes
// on their way into the temporary file; the pair is synced in full before either is renamed.
#include "exact/proof_files.h"

#include "state/messages.h"
#include "state/temporary_files.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

void Stream_digest::add(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        digest ^= static_cast<unsigned char>(data[i]);
        digest *= 0x100000001b3u; // FNV-1a's 64-bit prime
    }
    bytes += size;
}

// The cookie of the proof stream: where its bytes go and their digest.
struct Digest_cookie {
    std::FILE* out;
    Stream_digest* digest;
};

static ssize_t write_digested(void* cookie, const char* data, std::size_t size) {
    const auto* target = static_cast<Digest_cookie*>(cookie);
    const std::size_t written = std::fwrite(data, 1, size, target->out);
    target->digest->add(data, written);
    return written == 0 && size > 0 ? -1 : static_cast<ssize_t>(written);
}

static int close_digested(void* cookie) {
    delete static_cast<Digest_cookie*>(cookie);
    return 0;
}

// A stream whose bytes go into out, counted into digest; null when it cannot be made.
static std::FILE* digested_stream(std::FILE* out, Stream_digest& digest) {
    auto* cookie = new Digest_cookie{out, &digest};
    std::FILE* stream = fopencookie(cookie, "w", {nullptr, write_digested, nullptr, close_digested});
    if (stream == nullptr) delete cookie;
    return stream;
}

static const char* const cnf_prefix = ".sparsecol-cnf-";
static const char* const drat_prefix = ".sparsecol-drat-";

Proof_files::Proof_files(const std::string& prefix)
    : cnf_name_(cnf_name(prefix)), drat_name_(drat_name(prefix)), cnf_(cnf_prefix, Output_placement::replacement_only),
      drat_(drat_prefix, Output_placement::replacement_only) {}

Proof_files::~Proof_files() {
    if (drat_stream_ != nullptr) std::fclose(drat_stream_);
}

std::string Proof_files::refusal(const std::string& name) {
    return Output_file(cnf_prefix, Output_placement::replacement_only).refusal(name, "cannot write the proof");
}

bool Proof_files::fail(const std::string& name, int error) const {
    explain(name, std::string("cannot write the proof: ") + std::strerror(error));
    return false;
}

bool Proof_files::open() {
    if (!cnf_.open(cnf_name_)) return fail(cnf_name_, cnf_.error());
    if (!drat_.open(drat_name_)) return fail(drat_name_, drat_.error());
    drat_stream_ = digested_stream(drat_.stream(), drat_digest_);
    return drat_stream_ != nullptr || fail(drat_name_, errno);
}

void Proof_files::cnf_complete() {
    if (cnf_synced_) return;
    cnf_synced_ = true;
    if (!cnf_.sync()) cnf_error_ = cnf_.error();
}

bool Proof_files::keep() {
    if (cnf_error_ != 0) return fail(cnf_name_, cnf_error_);
    std::FILE* const proof = drat_stream_;
    drat_stream_ = nullptr;
    const bool proof_passed = std::fclose(proof) == 0;
    if (!proof_passed || !drat_.sync()) return fail(drat_name_, proof_passed ? drat_.error() : errno);
    std::fprintf(cnf_.stream(), "c drat bytes %" PRIu64 " fnv1a64 %016" PRIx64 "\n", drat_digest_.bytes,
                 drat_digest_.digest);
    if (!cnf_.sync()) return fail(cnf_name_, cnf_.error());
    const Signals_held held;
    if (!drat_.commit()) return fail(drat_name_, drat_.error());
    if (!cnf_.commit()) return fail(cnf_name_, cnf_.error());
    return true;
}
