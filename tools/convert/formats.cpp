#include "formats.h"

#include <algorithm>
#include <charconv>
#include <string>

const char* format_name(Format format) {
    switch (format) {
    case Format::snap:
        return "snap";
    case Format::mtx:
        return "mtx";
    case Format::metis:
        return "metis";
    case Format::plain:
        return "plain";
    }
    return "?";
}

std::optional<Format> format_named(std::string_view name, bool& is_auto) {
    is_auto = name == "auto";
    for (const Format format : {Format::snap, Format::mtx, Format::metis, Format::plain})
        if (name == format_name(format)) return format;
    return std::nullopt;
}

static std::string lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

static bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

static bool is_comment(std::string_view first_field) {
    return first_field[0] == '#' || first_field[0] == '%';
}

[[noreturn]] static void fail(uint64_t line, std::string what) {
    throw Input_error{line, std::move(what)};
}

// An integer field, or an error naming what it should have been.
static int64_t integer(std::string_view field, uint64_t line, const char* what) {
    int64_t value = 0;
    switch (parse_integer(field, value)) {
    case Parsed::ok:
        return value;
    case Parsed::not_integer:
        fail(line, std::string(what) + " " + quoted(field) + " is not an integer");
    case Parsed::too_large:
        fail(line, std::string(what) + " " + quoted(field) + " does not fit in 64 bits");
    }
    return value;
}

// A vertex number of a numbered format, within 1..n.
static uint64_t vertex(std::string_view field, uint64_t n, uint64_t line, const char* what) {
    const int64_t value = integer(field, line, what);
    if (value < 1 || static_cast<uint64_t>(value) > n)
        fail(line, std::string(what) + " " + std::to_string(value) + " is outside 1.." + std::to_string(n));
    return static_cast<uint64_t>(value);
}

// A count of a header (vertices, edges, entries): a non-negative integer.
static uint64_t count(std::string_view field, uint64_t line, const char* what) {
    const int64_t value = integer(field, line, what);
    if (value < 0) fail(line, std::string(what) + " " + std::to_string(value) + " is negative");
    return static_cast<uint64_t>(value);
}

static uint64_t vertex_count(std::string_view field, uint64_t line, const char* what) {
    const uint64_t n = count(field, line, what);
    if (n > most_vertices)
        fail(line, std::string(what) + " " + std::to_string(n) + " is above the limit of " +
                       std::to_string(most_vertices) + " vertices");
    return n;
}

// ---- detection ----

namespace {

struct Metis_header {
    uint64_t n = 0;
    uint64_t m = 0;
    bool sizes = false;          // each vertex line begins with a vertex size
    uint64_t vertex_weights = 0; // then this many vertex weights
    bool edge_weights = false;   // each neighbour is followed by an edge weight
};

// The METIS header fields "n m [fmt [ncon]]"; empty when they are not one.
std::optional<Metis_header> metis_header_of(std::string_view line, std::string& why) {
    Fields fields(line);
    std::string_view field[5];
    std::size_t found = 0;
    while (found < 5 && fields.next(field[found])) ++found;
    if (found < 2 || found > 4) {
        why = "the header line needs 2 to 4 fields (n m [fmt [ncon]]), it has " +
              std::to_string(found == 5 ? 5 + fields.count_rest() : found);
        return std::nullopt;
    }
    int64_t n = 0;
    int64_t m = 0;
    if (parse_integer(field[0], n) != Parsed::ok || n < 0 || static_cast<uint64_t>(n) > most_vertices) {
        why = "the header's vertex count " + quoted(field[0]) + " is not an integer in 0.." +
              std::to_string(most_vertices);
        return std::nullopt;
    }
    if (parse_integer(field[1], m) != Parsed::ok || m < 0) {
        why = "the header's edge count " + quoted(field[1]) + " is not a non-negative integer";
        return std::nullopt;
    }
    Metis_header header;
    header.n = static_cast<uint64_t>(n);
    header.m = static_cast<uint64_t>(m);
    if (found >= 3) {
        const std::string_view fmt = field[2];
        if (fmt.size() > 3 || fmt.find_first_not_of("01") != std::string_view::npos) {
            why = "fmt " + quoted(fmt) + " is not one of 0, 1, 10, 11, 100, 101, 110, 111";
            return std::nullopt;
        }
        const std::string digits = std::string(3 - fmt.size(), '0') + std::string(fmt);
        header.sizes = digits[0] == '1';
        header.vertex_weights = digits[1] == '1' ? 1 : 0;
        header.edge_weights = digits[2] == '1';
    }
    if (found == 4) {
        int64_t ncon = 0;
        if (parse_integer(field[3], ncon) != Parsed::ok || ncon < 1) {
            why = "ncon " + quoted(field[3]) + " is not a positive integer";
            return std::nullopt;
        }
        if (header.vertex_weights == 0) {
            why = "ncon is given but fmt has no vertex weights";
            return std::nullopt;
        }
        header.vertex_weights = static_cast<uint64_t>(ncon);
    }
    return header;
}

// Follows lines one at a time as a METIS file would hold them: '%' comment lines anywhere,
// the header, then one line per vertex listing its neighbours (after any sizes and weights).
class Metis_shape {
  public:
    // Takes the next line; false once the lines seen cannot be the start of a METIS file.
    bool add(std::string_view line) {
        if (alive_) alive_ = fits(line);
        return alive_;
    }
    bool alive() const { return alive_; }
    // Whether the lines seen make a whole METIS file: the header's n vertex lines, listing
    // every one of its m edges from both ends (2m neighbour entries).
    bool complete() const { return alive_ && header_ && vertex_lines_ == header_->n && entries_ == 2 * header_->m; }
    // Whether the lines seen hold something an edge list would not: lines with another number
    // of fields than the first, or blank lines between data lines.
    bool unlike_edge_list() const { return varying_fields_ || blank_between_; }
    bool varying_fields() const { return varying_fields_; }
    // The number of the header line (from 1), 0 before it.
    uint64_t header_line() const { return header_line_; }
    // What the lines hold against what the header announces, for a message.
    std::string counts() const {
        return "the header gives " + counted(header_->n, "vertex", "vertices") + " and " +
               counted(header_->m, "edge", "edges") + " (" + counted(2 * header_->m, "neighbour", "neighbours") +
               "), the file has " + counted(vertex_lines_, "vertex line", "vertex lines") + " listing " +
               counted(entries_, "neighbour", "neighbours");
    }

  private:
    bool fits(std::string_view line) {
        ++lines_;
        Fields fields(line);
        std::string_view field;
        const bool blank = !fields.next(field);
        if (!blank && field[0] == '#') return false;
        if (!blank && field[0] == '%') return true;
        if (!header_) {
            if (blank) return true;
            std::string why;
            header_ = metis_header_of(line, why);
            header_fields_ = Fields(line).count_rest();
            header_line_ = lines_;
            return header_.has_value();
        }
        if (vertex_lines_ == header_->n) return blank;
        ++vertex_lines_;
        if (blank)
            blank_pending_ = true;
        else if (blank_pending_)
            blank_between_ = true;
        std::size_t found = 0;
        const uint64_t leading = (header_->sizes ? 1 : 0) + header_->vertex_weights;
        for (bool more = !blank; more; more = fields.next(field), ++found) {
            int64_t value = 0;
            if (parse_integer(field, value) != Parsed::ok) return false;
            const bool neighbour = found >= leading && (!header_->edge_weights || (found - leading) % 2 == 0);
            if (!neighbour) continue;
            if (value < 1 || static_cast<uint64_t>(value) > header_->n) return false;
            ++entries_;
        }
        if (found < leading || (header_->edge_weights && (found - leading) % 2 != 0)) return false;
        if (!blank && found != header_fields_) varying_fields_ = true;
        return true;
    }

    bool alive_ = true;
    std::optional<Metis_header> header_;
    std::size_t header_fields_ = 0;
    uint64_t lines_ = 0;
    uint64_t header_line_ = 0;
    uint64_t vertex_lines_ = 0;
    uint64_t entries_ = 0;
    bool varying_fields_ = false;
    bool blank_pending_ = false; // a blank vertex line was seen
    bool blank_between_ = false; // and a data line after it
};

// The complete lines at the start of the input: those within its first 2 MiB, and at least
// the first three, however long; whole when that is all of the input.
struct Sample {
    std::vector<std::string_view> lines;
    bool whole = false;
};

Sample sample_of(Line_reader& in) {
    constexpr std::size_t least_lines = 3;
    // Lines longer than a line can be are not waited for: the sample ends with what it holds.
    constexpr std::size_t most_bytes = std::size_t{16} << 20;
    std::size_t bytes = std::size_t{2} << 20;
    for (;;) {
        Sample sample;
        std::string_view text = in.look_ahead(bytes);
        sample.whole = in.look_ahead_is_all() && text.size() <= bytes;
        text = text.substr(0, bytes);
        std::string_view line;
        while (take_line(text, sample.whole, line)) sample.lines.push_back(line);
        if (sample.lines.size() >= least_lines || sample.whole || bytes >= most_bytes) return sample;
        bytes *= 2;
    }
}

// Whether every data line within the first 64 KiB of the sample is two integers and no line
// is a comment. Further lines need no look: a plain list becomes SNAP where they differ.
bool plain_lines(const std::vector<std::string_view>& lines) {
    constexpr std::size_t plain_sample_bytes = std::size_t{64} << 10;
    for (const std::string_view line : lines) {
        if (static_cast<std::size_t>(line.data() - lines.front().data()) >= plain_sample_bytes) break;
        Fields fields(line);
        std::string_view field;
        if (!fields.next(field)) continue;
        int64_t id = 0;
        if (parse_integer(field, id) != Parsed::ok) return false;
        if (!fields.next(field) || parse_integer(field, id) != Parsed::ok || !fields.at_end()) return false;
    }
    return true;
}

} // namespace

Detected detect_format(Line_reader& in, const std::string& path) {
    const Sample sample = sample_of(in);
    const std::vector<std::string_view>& lines = sample.lines;
    if (!lines.empty() && lower(lines[0]).starts_with("%%matrixmarket")) return {Format::mtx, false};
    std::string name = lower(path);
    for (const char* packed : {".gz", ".gzip"})
        if (ends_with(name, packed)) name.resize(name.size() - std::string_view(packed).size());
    if (ends_with(name, ".mtx")) return {Format::mtx, false};
    if (ends_with(name, ".graph") || ends_with(name, ".metis")) return {Format::metis, false};
    Metis_shape shape;
    for (const std::string_view line : lines) shape.add(line);
    // A sample that is the whole file is judged as a whole; a part can only be judged so far.
    if (!sample.whole) {
        if (shape.alive() && shape.unlike_edge_list()) return {Format::metis, true};
    } else if (shape.complete()) {
        if (shape.unlike_edge_list()) return {Format::metis, true};
    } else if (shape.alive() && shape.varying_fields()) {
        fail(shape.header_line(), "the file is neither clearly METIS nor clearly an edge list: its lines read as "
                                  "METIS with this line as the header, but " +
                                      shape.counts() +
                                      ", and an edge list has no lines of varying length: -F metis or -F snap "
                                      "chooses the format");
    }
    return {plain_lines(lines) ? Format::plain : Format::snap, true};
}

// ---- readers ----

[[noreturn]] static void not_an_edge_list(uint64_t line) {
    fail(line, "this looks like a DIMACS file (c and p lines), which sparsecol reads as it is");
}

// SNAP and plain edge lists: two ids a line. SNAP also takes comment lines (# or %) and
// ignores fields after the two ids (weights, timestamps). A plain list judged from the start
// of the file turns into SNAP at the first line that only SNAP has; a list judged from the
// start is also followed as METIS, which the whole file may turn out to be.
static Converted read_edge_list(Line_reader& in, Format& format, bool judged) {
    Named_edges edges;
    Metis_shape shape;
    bool follow_shape = judged;
    std::string_view line;
    while (in.next(line)) {
        const uint64_t at = in.line_number();
        if (follow_shape) follow_shape = shape.add(line);
        Fields fields(line);
        std::string_view first;
        if (!fields.next(first)) continue;
        if (is_comment(first)) {
            if (format == Format::plain && judged) format = Format::snap;
            if (format == Format::snap) continue;
            fail(at, "a plain edge list has no comment lines (-F snap reads them)");
        }
        std::string_view second;
        if (!fields.next(second)) {
            if (edges.empty() && (first == "c" || first == "p")) not_an_edge_list(at);
            fail(at, "expected two vertex ids, found one field");
        }
        int64_t u = 0;
        int64_t v = 0;
        if (parse_integer(first, u) != Parsed::ok) {
            if (edges.empty() && (first == "c" || first == "p")) not_an_edge_list(at);
            integer(first, at, "vertex id");
        }
        if (parse_integer(second, v) != Parsed::ok) integer(second, at, "vertex id");
        if (format == Format::plain && !fields.at_end()) {
            if (!judged) fail(at, "expected two vertex ids, found more fields (-F snap ignores extra columns)");
            format = Format::snap;
        }
        edges.add(u, v);
    }
    Converted converted;
    if (shape.complete()) {
        const uint64_t header = shape.header_line();
        if (shape.unlike_edge_list())
            fail(0, "the whole file reads as a METIS graph (line " + std::to_string(header) +
                        " its header), not as the edge list its start looked like: -F metis reads it as METIS, -F " +
                        format_name(format) + " as an edge list");
        converted.notes.push_back({header, "the file also reads as a METIS graph with this line as its header; -F "
                                           "metis reads it so"});
    }
    converted.edges = edges.finish();
    converted.ids_kept = converted.edges.input_ids.empty();
    converted.lines = in.line_number();
    return converted;
}

// Skips comment lines (first field beginning with %) and blank lines; false at the end.
static bool next_data_line(Line_reader& in, std::string_view& line) {
    while (in.next(line)) {
        Fields fields(line);
        std::string_view first;
        if (fields.next(first) && first[0] != '%') return true;
    }
    return false;
}

// A real number as C's strtod reads it, the whole field: from_chars with a leading plus sign.
static void check_real(std::string_view field, uint64_t line) {
    double value = 0;
    const bool plus = field.size() > 1 && field[0] == '+' && field[1] != '-' && field[1] != '+';
    const char* const begin = field.data() + (plus ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, field.data() + field.size(), value);
    if (error == std::errc::invalid_argument || end != field.data() + field.size())
        fail(line, "value " + quoted(field) + " is not a number");
}

// Matrix Market coordinate files of a square matrix: entry i j [value] is the edge i-j.
static Converted read_matrix_market(Line_reader& in) {
    std::string_view line;
    if (!in.next(line)) fail(0, "empty file: a Matrix Market file begins with %%MatrixMarket");
    std::string_view word[5];
    {
        Fields fields(line);
        std::size_t found = 0;
        while (found < 5 && fields.next(word[found])) ++found;
        if (found == 0 || lower(word[0]) != "%%matrixmarket")
            fail(1, "not a Matrix Market file: the first line must begin with %%MatrixMarket");
        if (found < 5 || !fields.at_end())
            fail(1, "the header needs five words: %%MatrixMarket matrix coordinate <field> <symmetry>");
    }
    if (lower(word[1]) != "matrix") fail(1, "object " + quoted(word[1]) + " is not supported: only matrix");
    const std::string layout = lower(word[2]);
    if (layout == "array") fail(1, "a dense (array) matrix is not supported: a graph needs the coordinate format");
    if (layout != "coordinate") fail(1, "format " + quoted(word[2]) + " is not coordinate");
    const std::string field = lower(word[3]);
    int values = 0;
    if (field == "pattern")
        values = 0;
    else if (field == "integer" || field == "real")
        values = 1;
    else if (field == "complex")
        values = 2;
    else
        fail(1, "field " + quoted(word[3]) + " is not pattern, integer, real or complex");
    const std::string symmetry = lower(word[4]);
    if (symmetry != "general" && symmetry != "symmetric" && symmetry != "skew-symmetric" && symmetry != "hermitian")
        fail(1, "symmetry " + quoted(word[4]) + " is not general, symmetric, skew-symmetric or hermitian");

    if (!next_data_line(in, line)) fail(in.line_number(), "the file ends before the size line (rows columns entries)");
    uint64_t n = 0;
    uint64_t entries = 0;
    {
        const uint64_t at = in.line_number();
        Fields fields(line);
        std::string_view size[3];
        for (std::string_view& s : size)
            if (!fields.next(s)) fail(at, "the size line needs three numbers: rows columns entries");
        if (!fields.at_end()) fail(at, "the size line needs three numbers: rows columns entries");
        const uint64_t rows = vertex_count(size[0], at, "row count");
        const uint64_t columns = vertex_count(size[1], at, "column count");
        entries = count(size[2], at, "entry count");
        if (rows != columns)
            fail(at, "the matrix is " + std::to_string(rows) + " x " + std::to_string(columns) +
                         ": only a square matrix is a graph");
        n = rows;
    }
    Numbered_edges edges(n);
    uint64_t read = 0;
    while (next_data_line(in, line)) {
        const uint64_t at = in.line_number();
        if (read == entries) fail(at, "more entries than the " + std::to_string(entries) + " of the size line");
        ++read;
        Fields fields(line);
        std::string_view i_field;
        std::string_view j_field;
        fields.next(i_field);
        if (!fields.next(j_field)) fail(at, "an entry needs a row and a column index");
        const uint64_t i = vertex(i_field, n, at, "row index");
        const uint64_t j = vertex(j_field, n, at, "column index");
        for (int k = 0; k < values; ++k) {
            std::string_view value;
            if (!fields.next(value)) fail(at, "the entry has no value (the matrix is " + field + ")");
            if (field == "integer")
                integer(value, at, "value");
            else
                check_real(value, at);
        }
        std::string_view extra;
        if (fields.next(extra))
            fail(at, "unexpected field " + quoted(extra) + " after the entry (the matrix is " + field + ")");
        edges.add(i, j);
    }
    if (read < entries)
        fail(in.line_number(),
             "the file ends after " + std::to_string(read) + " of " + counted(entries, "entry", "entries"));
    Converted converted;
    converted.edges = edges.finish();
    converted.lines = in.line_number();
    converted.detail = "coordinate " + field + " " + symmetry;
    return converted;
}

// METIS graph files: the header n m [fmt [ncon]], then line i lists the neighbours of vertex i.
// A file judged METIS from its start must list every edge from both ends, as the header says.
static Converted read_metis(Line_reader& in, bool judged) {
    std::string_view line;
    if (!next_data_line(in, line)) fail(in.line_number(), "the file ends before the header line (n m [fmt [ncon]])");
    const uint64_t header_line = in.line_number();
    std::string why;
    const std::optional<Metis_header> header = metis_header_of(line, why);
    if (!header) fail(header_line, why);
    const uint64_t n = header->n;
    const uint64_t leading = (header->sizes ? 1 : 0) + header->vertex_weights;
    in.allow_long_lines();
    Listed_edges edges(n);
    uint64_t v = 0;
    while (in.next(line)) {
        const uint64_t at = in.line_number();
        Fields fields(line);
        std::string_view field;
        const bool blank = !fields.next(field);
        if (!blank && field[0] == '%') continue;
        if (v == n) {
            if (blank) continue;
            fail(at, "more vertex lines than the " + counted(n, "vertex", "vertices") + " of the header");
        }
        ++v;
        bool more = !blank;
        for (uint64_t k = 0; k < leading; ++k, more = fields.next(field)) {
            if (!more)
                fail(at, "vertex " + std::to_string(v) + " needs " +
                             counted(leading, "size or weight field", "size and weight fields") +
                             " before its neighbours");
            integer(field, at, k == 0 && header->sizes ? "vertex size" : "vertex weight");
        }
        for (; more; more = fields.next(field)) {
            const uint64_t u = vertex(field, n, at, "neighbour");
            if (header->edge_weights) {
                if (!fields.next(field)) fail(at, "neighbour " + std::to_string(u) + " has no edge weight");
                integer(field, at, "edge weight");
            }
            edges.add(v, u);
        }
    }
    if (v < n)
        fail(in.line_number(),
             "the file ends after " + std::to_string(v) + " of the " + counted(n, "vertex line", "vertex lines"));
    if (judged && edges.entries() != 2 * header->m)
        fail(header_line, "the header gives " + counted(header->m, "edge", "edges") +
                              ", which METIS lists from both ends, but the file lists " +
                              counted(edges.entries(), "neighbour", "neighbours"));
    Converted converted;
    converted.edges = edges.finish();
    converted.lines = in.line_number();
    if (converted.edges.one_sided > 0)
        converted.notes.push_back(
            {0, "edges listed at one end only (kept): " + std::to_string(converted.edges.one_sided)});
    if (converted.edges.edge_count() != header->m)
        converted.notes.push_back({header_line, "the header gives " + counted(header->m, "edge", "edges") +
                                                    ", the file holds " +
                                                    std::to_string(converted.edges.edge_count())});
    std::string fmt = header->sizes ? "vertex sizes" : "";
    if (header->vertex_weights > 0)
        fmt +=
            std::string(fmt.empty() ? "" : ", ") + counted(header->vertex_weights, "vertex weight", "vertex weights");
    if (header->edge_weights) fmt += std::string(fmt.empty() ? "" : ", ") + "edge weights";
    if (!fmt.empty()) converted.detail = fmt + " skipped";
    return converted;
}

static Converted read_as(Line_reader& in, Format& format, bool judged) {
    switch (format) {
    case Format::snap:
    case Format::plain:
        return read_edge_list(in, format, judged);
    case Format::mtx:
        return read_matrix_market(in);
    case Format::metis:
        return read_metis(in, judged);
    }
    return {};
}

Converted read_input(Line_reader& in, Format& format, bool judged) {
    if (in.look_ahead(1).empty()) fail(0, "the input is empty: nothing to convert");
    try {
        return read_as(in, format, judged);
    } catch (Input_error& error) {
        // A format judged from the start of the file may not be the one meant: say how it was read.
        if (judged && error.line > 0)
            error.what += std::string(" (read as ") + format_name(format) +
                          (format == Format::metis ? "" : " edge list") + "; -F chooses the format)";
        throw;
    }
}
