// The converted graph and the id map, written in the solver's input format. Each output is
// opened as Output_file reads its name ("-" standard output, a device or FIFO in place, a
// regular file replaced through a temporary file); nothing else of the process is touched.
#include "output.h"

#include "state/output_file.h"
#include "state/temporary_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Buffered writing with hand-made integer formatting.
class Writer {
  public:
    explicit Writer(std::FILE* out) : out_(out) {}
    // Text that does not fit in the space left forces a flush first. A string larger than the
    // whole buffer then goes straight to the stream, and because the buffer has just been emptied,
    // the bytes still come out in call order.
    void text(std::string_view s) {
        if (used_ + s.size() > sizeof buffer_) flush();
        if (s.size() > sizeof buffer_) {
            ok_ = ok_ && std::fwrite(s.data(), 1, s.size(), out_) == s.size();
            return;
        }
        std::memcpy(buffer_ + used_, s.data(), s.size());
        used_ += s.size();
    }
    void character(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    void number(uint64_t value) {
        // The largest 64-bit value, 18446744073709551615, has 20 digits.
        char digits[20];
        int count = 0;
        // Digits come out lowest first, so 407 is stored as 7, 0, 4 and copied backwards below.
        // Testing after the first round makes 0 print as one digit.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        // Room for the longest number is secured at once, so the copy loop needs no check for each
        // digit.
        if (used_ + 20 > sizeof buffer_) flush();
        while (count > 0) buffer_[used_++] = digits[--count];
    }
    void signed_number(int64_t value) {
        if (value < 0) {
            character('-');
            // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude
            // 9223372036854775808 has no signed counterpart.
            number(0 - static_cast<uint64_t>(value));
        } else {
            number(static_cast<uint64_t>(value));
        }
    }
    // After a failed write ok_ stays false and later writes are skipped, but used_ is still reset,
    // so callers can go on appending without checking; finish reports the failure.
    void flush() {
        if (used_ > 0) ok_ = ok_ && std::fwrite(buffer_, 1, used_, out_) == used_;
        used_ = 0;
    }
    // Must be the last call: there is no destructor that writes out what is still buffered.
    bool finish() {
        flush();
        return ok_ && std::fflush(out_) == 0 && !std::ferror(out_);
    }

  private:
    std::FILE* out_;
    char buffer_[1 << 20];
    std::size_t used_ = 0;
    bool ok_ = true;
};

// Builds, for example, "mtx (chosen with -F), gzip-compressed, symmetric pattern".
std::string source_text(const Converted& converted, const Output_plan& plan) {
    std::string text = format_name(plan.format);
    text += plan.detected ? " (detected)" : " (chosen with -F)";
    if (plan.compressed) text += ", gzip-compressed";
    if (!converted.detail.empty()) text += ", " + converted.detail;
    return text;
}

void write_body(Writer& out, const Converted& converted, const Output_plan& plan) {
    const Edge_list& edges = converted.edges;
    auto line = [&out](std::string_view prefix, uint64_t value, std::string_view suffix) {
        out.text(prefix);
        out.number(value);
        out.text(suffix);
    };
    out.text("c converted by sparsecol-convert from ");
    out.text(one_line(plan.input_name == "-" ? "standard input" : plan.input_name));
    out.text("\nc input format: ");
    // A line feed inside the text would end the comment line and leave the rest as a line without
    // its leading c.
    out.text(one_line(source_text(converted, plan)));
    out.text("\nc input: " + counted(converted.lines, "line", "lines") + ", " +
             counted(edges.entries, "edge entry", "edge entries") + "\n");
    out.text("c dropped: " + counted(edges.loops, "self-loop", "self-loops") + ", " +
             counted(edges.repeats, "repeated edge", "repeated edges") + "\n");
    if (converted.ids_kept) {
        out.text("c vertex numbers are the input's own\n");
    } else {
        line("c vertices renumbered 1..", edges.vertex_count, " in ascending order of the input ids; ");
        if (plan.map_file.empty()) {
            out.text("a line \"c map NEW OLD\" gives each vertex's input id\n");
            // input_ids is indexed from 0 and vertices from 1, so entry k belongs to vertex k + 1.
            for (std::size_t k = 0; k < edges.input_ids.size(); ++k) {
                line("c map ", k + 1, " ");
                out.signed_number(edges.input_ids[k]);
                out.character('\n');
            }
        } else {
            out.text("the input ids are in ");
            out.text(one_line(plan.map_file == "-" ? "standard output" : plan.map_file));
            out.character('\n');
        }
    }
    line("p edge ", edges.vertex_count, " ");
    line("", edges.edge_count(), "\n");
    // Edges are written in the order of keys; nothing is sorted or filtered here.
    for (const uint64_t key : edges.keys) {
        line("e ", edges.first_end(key), " ");
        line("", edges.second_end(key), "\n");
    }
}

// Writes body to the output that path names; returns 0, or the errno value of the failure.
// Output_file decides what the name stands for and never removes the user's file.
int write_output(const std::string& path, auto&& body) {
    Output_file file(temporary_prefix);
    if (!file.open(path)) return file.error();
    // The Writer holds its 1 MiB buffer inside itself, too much to put on the stack.
    const auto writer = std::make_unique<Writer>(file.stream());
    // Cleared so that an error code left from earlier work is not taken for the cause of a failed
    // write; a failure that sets none is reported as EIO.
    errno = 0;
    body(*writer);
    // The buffer has to reach the stream before commit, and a failed write returns without
    // committing.
    if (!writer->finish()) return errno != 0 ? errno : EIO;
    return file.commit() ? 0 : file.error();
}

bool write_to(const std::string& path, auto&& body) {
    const int error = write_output(path, body);
    // Set only after write_output has returned, when the Output_file is already destroyed, so its
    // cleanup cannot change the errno the caller reads.
    errno = error;
    return error == 0;
}

} // namespace

bool write_graph(const std::string& path, const Converted& converted, const Output_plan& plan) {
    return write_to(path, [&](Writer& out) { write_body(out, converted, plan); });
}

bool write_id_map(const std::string& path, const Converted& converted, const Output_plan& plan) {
    return write_to(path, [&](Writer& out) {
        out.text("# sparsecol-convert ids of ");
        out.text(one_line(plan.input_name == "-" ? "standard input" : plan.input_name));
        out.text(": vertex number, input id\n");
        const Edge_list& edges = converted.edges;
        for (uint64_t v = 1; v <= edges.vertex_count; ++v) {
            out.number(v);
            out.character(' ');
            // With kept ids each line pairs a number with itself, and input_ids is not read.
            if (converted.ids_kept)
                out.number(v);
            else
                out.signed_number(edges.input_ids[v - 1]);
            out.character('\n');
        }
    });
}
