// The files of -P: the CNF and the DRAT proof of the query that proved the lower bound.
#pragma once

#include "exact/colouring_query.h"
#include "state/output_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The bytes of a stream as they went through: their count and their FNV-1a 64-bit digest.
struct Stream_digest {
    uint64_t bytes = 0;
    uint64_t digest = 0xcbf29ce484222325u; // FNV-1a's offset basis: the digest of no bytes

    void add(const char* data, std::size_t size);
};

// One query's pair of files, PREFIX.cnf and PREFIX.drat, written to temporary files beside them,
// each only ever a regular file replaced by a rename (Output_placement::replacement_only).
// keep() puts both in place once the query has proved its bound; otherwise they go when the
// object does, leaving any earlier pair as it was. The query given evidence() writes into both
// streams until it is destroyed, and CaDiCaL writes into the proof even then: the query must be
// gone before keep() or the destruction of this object.
//
// The proof stream counts and digests what it passes on; keep() ends the CNF with the line
//   c drat bytes N fnv1a64 HHHHHHHHHHHHHHHH
// (N in decimal, the digest in 16 lowercase hexadecimal digits), so that a reader can tell the
// CNF's own proof from another one beside it.
class Proof_files {
  public:
    explicit Proof_files(const std::string& prefix);
    ~Proof_files();
    Proof_files(const Proof_files&) = delete;
    Proof_files& operator=(const Proof_files&) = delete;

    static std::string cnf_name(const std::string& prefix) { return prefix + ".cnf"; }
    static std::string drat_name(const std::string& prefix) { return prefix + ".drat"; }
    // Why one of the pair's files cannot be written under that name, found out without writing
    // anything (the rules of Output_placement::replacement_only), or empty.
    static std::string refusal(const std::string& name);

    // Opens both temporary files; false, after writing the reason on standard error, when one
    // cannot be opened.
    bool open();
    // The streams to give the query, between a successful open() and keep().
    Query_evidence evidence() const { return {cnf_.stream(), drat_stream_}; }
    // The query has written its whole CNF: syncs it to disk now, so that keep() has only the
    // proof left to sync. Once per pair; later calls do nothing.
    void cnf_complete();
    // Ends the CNF with the proof's digest line, syncs both files to disk and then renames both
    // into place, the two renames with the ending signals held. False, after writing the reason
    // on standard error, on failure: before the renames the earlier pair stays as it was.
    bool keep();

  private:
    bool fail(const std::string& name, int error) const;

    std::string cnf_name_;
    std::string drat_name_;
    Output_file cnf_;
    Output_file drat_;
    Stream_digest drat_digest_;
    std::FILE* drat_stream_ = nullptr; // over drat_'s stream, counting into drat_digest_; closed first
    bool cnf_synced_ = false;
    int cnf_error_ = 0; // of a sync in cnf_complete(), reported by keep()
};
