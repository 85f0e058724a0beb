#!/usr/bin/env bash
# Benchmark of sparsecol on the shared graphs and on generated graphs, beside the greedy
# colourings of ColPack, igraph and Boost. One command:
#
#   bench/run_bench.sh            # quick set: shared graphs + generated graphs up to 10^7 edges
#   bench/run_bench.sh --full     # adds the generated graphs of 10^8 edges
#
# Options (defaults in brackets):
#   --full                 also the large generated set (GEN_FULL below)
#   --gen "SPECS"          generated graphs instead of the default set, as MODEL:EDGES words,
#                          e.g. "rmat:1e6 geo:1e7" (models: rmat chunglu gnm grid geo); "" for none
#   --shared GLOB          only the shared graphs whose name matches GLOB [*]; --no-shared for none
#   --graphs DIR           where the shared *.col.gz live [../shared/graphs beside the repository]
#   -t SECONDS             time limit of the solver on graphs below --big-from edges [2]
#   --t-big SECONDS        time limit on graphs from --big-from edges on [10]
#   --big-from EDGES       [1e6]
#   -s SEED                seed of the solver (-s) and of the generator [1]
#   --build-dir DIR        Release build folder [build/release]; configured and built if needed
#   --work DIR             folder for the unpacked and generated graphs [a new mktemp folder,
#                          removed at the end unless --keep]
#   --keep                 keep the work folder
#   --no-peers             do not run ColPack, igraph and Boost
#   --peer-max-edges EDGES skip the peers above this size [no limit]
#   --no-istream           skip the std::istream reference reading (slow on big files)
#   --no-install           never call apt-get for missing packages
#   --whole-repeat R       runs of each whole process, sparsecol -t 0 and ColPack's wrapper, taken
#                          by turns; the median counts [3]; 0 leaves the columns out
#   --markdown             print the table as Markdown
#
# What each column is and how it is measured (docs/benchmarks.md says more):
#   read s, read MB/s    sparsecol-read-bench: read_instance, the solver's reader, on the file in
#                        the page cache; "x ist" is its speed over a std::ifstream tokenizer
#                        (`in >> word >> u >> v`) on the same file in the same process.
#   check s, x ist       the same program: verify_fast on a proper colouring, over the istream.
#   first s              processor seconds to the first colouring: the report of a run with -t 0,
#                        which makes exactly one iteration.
#   best s, col, clq, opt   the report of the timed run (-t as above, -s SEED).
#   peak MB, B/edge, x floor   /usr/bin/time -v of the timed run: maximum resident set size, per
#                        edge, and over the data model's floor 8 m + 56 (n+1) bytes.
#   whole s, CP whole s, x CP, whole MB   wall seconds of the whole process (reading, colouring,
#                        checking) of sparsecol -t 0 and of ColPack's wrapper, the median of
#                        --whole-repeat runs taken by turns, their ratio, and sparsecol's peak.
#   ColPack / igraph / Boost   colours, seconds of the library's colouring alone, peak MB of the
#                        whole wrapper process (file reading included), from bench/peers/.
# Raw figures of every run are kept in results.tsv in the work folder.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GEN_QUICK="rmat:1e6 chunglu:1e6 gnm:1e6 grid:1e6 geo:1e6 rmat:1e7 chunglu:1e7 geo:1e7"
GEN_FULL="rmat:1e8 geo:1e8"

full=0
gen_specs=""
gen_given=0
shared_glob="*"
shared=1
graphs_dir="$repo/../shared/graphs"
t_small=2
t_big=10
big_from=1000000
seed=1
build_dir="$repo/build/release"
work=""
keep=0
peers=1
peer_max=0
istream=1
install=1
markdown=0
whole_repeat=3

count() { # 1e7 -> 10000000
    awk -v x="$1" 'BEGIN { printf "%.0f", x + 0 }'
}

while [ $# -gt 0 ]; do
    case "$1" in
    --full) full=1 ;;
    --gen) gen_specs="$2"; gen_given=1; shift ;;
    --shared) shared_glob="$2"; shift ;;
    --no-shared) shared=0 ;;
    --graphs) graphs_dir="$2"; shift ;;
    -t) t_small="$2"; shift ;;
    --t-big) t_big="$2"; shift ;;
    --big-from) big_from="$(count "$2")"; shift ;;
    -s) seed="$2"; shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --work) work="$2"; shift ;;
    --keep) keep=1 ;;
    --no-peers) peers=0 ;;
    --peer-max-edges) peer_max="$(count "$2")"; shift ;;
    --no-istream) istream=0 ;;
    --no-install) install=0 ;;
    --markdown) markdown=1 ;;
    --whole-repeat) whole_repeat="$2"; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run_bench.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done
[ "$gen_given" = 1 ] || gen_specs="$GEN_QUICK"
[ "$full" = 1 ] && [ "$gen_given" = 0 ] && gen_specs="$gen_specs $GEN_FULL"

note() { echo "== $*" >&2; }

# ---- packages: /usr/bin/time and the peers' libraries, from Debian when missing
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
[ -x /usr/bin/time ] || missing+=(time)
if [ "$peers" = 1 ]; then
    for pkg in libcolpack-dev libigraph-dev libboost-graph-dev pkg-config; do
        have_pkg "$pkg" || missing+=("$pkg")
    done
fi
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$install" = 1 ] && [ "$(id -u)" = 0 ]; then
        note "installing ${missing[*]}"
        for pkg in "${missing[@]}"; do
            DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$pkg" >/dev/null 2>&1 ||
                { apt-get update -q >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$pkg" >/dev/null 2>&1; } ||
                note "could not install $pkg; going on without it"
        done
    else
        note "missing packages: ${missing[*]} (not installed: run as root without --no-install)"
    fi
fi
[ -x /usr/bin/time ] || { echo "run_bench.sh: /usr/bin/time (Debian package time) is needed" >&2; exit 1; }

# ---- build
if [ ! -f "$build_dir/build.ninja" ] && [ ! -f "$build_dir/Makefile" ]; then
    note "configuring a Release build in $build_dir"
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
else
    cmake "$build_dir" >/dev/null # picks up libraries installed since the last configure
fi
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build_dir/CMakeCache.txt")"
[ "$build_type" = Release ] || note "warning: $build_dir is a '$build_type' build, not Release"
note "building in $build_dir"
cmake --build "$build_dir" --target bench >/dev/null
solver="$build_dir/sparsecol"
gen="$build_dir/bench/sparsecol-gen"
readbench="$build_dir/bench/sparsecol-read-bench"
peer_names=(ColPack igraph Boost)
peer_bins=("$build_dir/bench/sparsecol-peer-colpack" "$build_dir/bench/sparsecol-peer-igraph" "$build_dir/bench/sparsecol-peer-boost")
for i in 0 1 2; do
    [ "$peers" = 1 ] && [ ! -x "${peer_bins[$i]}" ] && note "${peer_names[$i]} is not available (library not installed); its columns stay empty"
done

# ---- graphs
if [ -z "$work" ]; then
    work="$(mktemp -d /tmp/sparsecol-bench.XXXXXX)"
    [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
graphs=()
if [ "$shared" = 1 ]; then
    [ -d "$graphs_dir" ] || { echo "run_bench.sh: no folder $graphs_dir (use --graphs or --no-shared)" >&2; exit 1; }
    note "unpacking the shared graphs from $graphs_dir"
    for gz in "$graphs_dir"/*.col.gz; do
        name="$(basename "$gz" .col.gz)"
        # shellcheck disable=SC2053
        [[ "$name" == $shared_glob ]] || continue
        [ -f "$work/$name.col" ] || gzip -dc "$gz" >"$work/$name.col"
        graphs+=("$name")
    done
fi
for model_edges in $gen_specs; do
    model="${model_edges%%:*}"
    edges="$(count "${model_edges#*:}")"
    name="$model-${model_edges#*:}"
    if [ ! -f "$work/$name.col" ]; then
        note "generating $name"
        "$gen" "$model" -m "$edges" -s "$seed" -o "$work/$name.col" 2>>"$work/gen.log"
    fi
    graphs+=("$name")
done

# ---- runs
load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
field() { awk -v k="$1" '$1 == k { print $2; exit }' "$2"; }
peak_kb() { sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$1"; }
median() { [ $# -gt 0 ] && printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
results="$work/results.tsv"
printf 'graph\tn\tm\tfile_mb\tread_s\tread_mbps\tread_x_ist\tcheck_s\tcheck_x_ist\tfirst_s\tbest_s\tcolours\tclique\toptimal\tstatus\tlimit_s\twall_s\tpeak_mb\tbytes_per_edge\tx_floor\tread_peak_mb\tistream_mbps\twhole_s\tcolpack_whole_s\twhole_mb' >"$results"
for p in "${peer_names[@]}"; do printf '\t%s_colours\t%s_s\t%s_read_s\t%s_mb\t%s_proper' "$p" "$p" "$p" "$p" "$p" >>"$results"; done
echo >>"$results"

for name in "${graphs[@]}"; do
    file="$work/$name.col"
    note "$name"
    rb="$work/$name.readbench"
    ist_flag=()
    [ "$istream" = 1 ] || ist_flag=(--no-istream)
    if ! "$readbench" "$file" "${ist_flag[@]}" >"$rb" 2>"$rb.err"; then
        note "  read bench failed: $(head -1 "$rb.err")"
    fi
    n="$(field n "$rb")"
    m="$(field m "$rb")"
    [ -n "$m" ] || m=0
    limit="$t_small"
    [ "$m" -ge "$big_from" ] && limit="$t_big"

    # First colouring: one iteration.
    "$solver" -f "$file" -s "$seed" -t 0 >"$work/$name.first" 2>/dev/null || true
    first_s="$(awk '/color num = / { print $1 }' "$work/$name.first")"

    # The timed run.
    set +e
    /usr/bin/time -v -o "$work/$name.time" "$solver" -f "$file" -s "$seed" -t "$limit" >"$work/$name.out" 2>"$work/$name.err"
    status=$?
    set -e
    best_s="$(awk '/color num = / { print $1 }' "$work/$name.out")"
    colours="$(awk '/color num = / { print $NF }' "$work/$name.out")"
    clique="$(awk '/maxclique size = / { print $NF }' "$work/$name.out")"
    optimal=no
    grep -q '^optimal solution found' "$work/$name.out" && optimal=yes
    peak="$(peak_kb "$work/$name.time")"
    wall="$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$name.time" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')"
    read -r peak_mb bpe xfloor < <(awk -v kb="${peak:-0}" -v m="$m" -v n="${n:-0}" 'BEGIN {
        b = kb * 1024; printf "%.1f %s %s\n", b / 1048576,
            (m > 0 ? sprintf("%.1f", b / m) : "-"), (m > 0 ? sprintf("%.2f", b / (8 * m + 56 * (n + 1))) : "-") }')

    row="$name\t$n\t$m\t$(field file_mb "$rb")\t$(field read_s "$rb")\t$(field read_mbps "$rb")\t$(field read_vs_istream "$rb")"
    row="$row\t$(field check_s "$rb")\t$(field check_vs_istream "$rb")\t$first_s\t$best_s\t$colours\t$clique\t$optimal\t$status"
    row="$row\t$limit\t$wall\t$peak_mb\t$bpe\t$xfloor\t$(field read_peak_rss_mb "$rb")\t$(field istream_mbps "$rb")"

    # The whole processes, by turns: sparsecol -t 0 and ColPack's wrapper.
    whole=()
    colpack_whole=()
    whole_kb=0
    colpack_bin="${peer_bins[0]}"
    for ((k = 0; k < whole_repeat; k++)); do
        /usr/bin/time -f '%e %M' -o "$work/$name.whole" "$solver" -f "$file" -s "$seed" -t 0 >/dev/null 2>&1 || true
        read -r s kb < <(tail -1 "$work/$name.whole")
        whole+=("$s")
        [ "$kb" -gt "$whole_kb" ] && whole_kb="$kb"
        if [ "$peers" = 1 ] && [ -x "$colpack_bin" ] && { [ "$peer_max" = 0 ] || [ "$m" -le "$peer_max" ]; }; then
            /usr/bin/time -f '%e %M' -o "$work/$name.cpwhole" "$colpack_bin" "$file" >/dev/null 2>&1 || true
            colpack_whole+=("$(tail -1 "$work/$name.cpwhole" | cut -d' ' -f1)")
        fi
    done
    whole_mb=""
    [ "$whole_repeat" -gt 0 ] && whole_mb="$(awk -v kb="$whole_kb" 'BEGIN { printf "%.1f", kb / 1024 }')"
    row="$row\t$(median "${whole[@]}" || true)\t$(median "${colpack_whole[@]}" || true)\t$whole_mb"

    for i in 0 1 2; do
        bin="${peer_bins[$i]}"
        if [ "$peers" = 0 ] || [ ! -x "$bin" ] || { [ "$peer_max" -gt 0 ] && [ "$m" -gt "$peer_max" ]; }; then
            row="$row\t\t\t\t\t"
            continue
        fi
        po="$work/$name.${peer_names[$i]}"
        if /usr/bin/time -v -o "$po.time" "$bin" "$file" >"$po.out" 2>"$po.err"; then
            pmb="$(awk -v kb="$(peak_kb "$po.time")" 'BEGIN { printf "%.1f", kb / 1024 }')"
            row="$row\t$(field colours "$po.out")\t$(field colour_s "$po.out")\t$(field read_s "$po.out")\t$pmb\t$(field proper "$po.out")"
        else
            note "  ${peer_names[$i]} failed: $(tail -1 "$po.err")"
            row="$row\tfail\t\t\t\t"
        fi
    done
    printf '%b\n' "$row" >>"$results"
done

# ---- the table
awk -F'\t' -v md="$markdown" '
function fmt(x) { return x == "" ? "-" : x }
function sec(x) { return x == "" ? "-" : (x < 0.01 ? sprintf("%.4f", x) : (x < 10 ? sprintf("%.3f", x) : sprintf("%.1f", x))) }
function rate(x) { return x == "" ? "-" : sprintf("%.0f", x) }
function ratio(x) { return x == "" ? "-" : sprintf("%.1f", x) }
NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
{
    r++
    v[r, 1] = $col["graph"]; v[r, 2] = $col["n"]; v[r, 3] = $col["m"]; v[r, 4] = sprintf("%.1f", $col["file_mb"])
    v[r, 5] = sec($col["read_s"]); v[r, 6] = rate($col["read_mbps"]); v[r, 7] = ratio($col["read_x_ist"])
    v[r, 8] = sec($col["check_s"]); v[r, 9] = ratio($col["check_x_ist"])
    v[r, 10] = sec($col["first_s"]); v[r, 11] = sec($col["best_s"]); v[r, 12] = fmt($col["colours"])
    v[r, 13] = fmt($col["clique"]); v[r, 14] = ($col["status"] == 0 ? $col["optimal"] : "FAIL " $col["status"])
    v[r, 15] = fmt($col["peak_mb"]); v[r, 16] = fmt($col["bytes_per_edge"]); v[r, 17] = fmt($col["x_floor"])
    w_s = $col["whole_s"]; cp_s = $col["colpack_whole_s"]
    v[r, 18] = fmt(w_s); v[r, 19] = fmt(cp_s); v[r, 20] = (w_s != "" && cp_s > 0 ? sprintf("%.2f", w_s / cp_s) : "-")
    v[r, 21] = fmt($col["whole_mb"])
    c = 22
    split("ColPack igraph Boost", peers, " ")
    for (p = 1; p <= 3; p++) {
        colours = $col[peers[p] "_colours"]
        if (colours != "" && $col[peers[p] "_proper"] == "no") colours = colours "(improper)"
        v[r, c++] = fmt(colours); v[r, c++] = sec($col[peers[p] "_s"]); v[r, c++] = fmt($col[peers[p] "_mb"])
    }
}
END {
    split("graph|n|m|MB|read s|read MB/s|x ist|check s|x ist|first s|best s|col|clq|opt|peak MB|B/edge|x floor|whole s|CP whole s|x CP|whole MB|ColPack col|s|MB|igraph col|s|MB|Boost col|s|MB", h, "|")
    ncol = 30
    for (i = 1; i <= ncol; i++) { v[0, i] = h[i]; w[i] = length(h[i]) }
    for (j = 1; j <= r; j++) for (i = 1; i <= ncol; i++) if (length(v[j, i]) > w[i]) w[i] = length(v[j, i])
    for (j = 0; j <= r; j++) {
        line = md ? "|" : ""
        for (i = 1; i <= ncol; i++) {
            cell = (i == 1 ? sprintf("%-" w[i] "s", v[j, i]) : sprintf("%" w[i] "s", v[j, i]))
            line = line (md ? " " cell " |" : (i > 1 ? "  " : "") cell)
        }
        print line
        if (j == 0 && md) { line = "|"; for (i = 1; i <= ncol; i++) { d = ""; for (k = 0; k < w[i]; k++) d = d "-"; line = line " " (i == 1 ? d : substr(d, 2) ":") " |" } print line }
    }
}' "$results"

# ---- key ratios over the graphs of at least 10^6 edges, where the process's own few MB of
# libraries and buffers no longer weigh on the memory ratios
awk -F'\t' '
NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
function add(name, x) { if (x == "" || x == "-" || x <= 0) return; s[name] += log(x); k[name]++
    if (!(name in lo) || x < lo[name]) lo[name] = x; if (!(name in hi) || x > hi[name]) hi[name] = x }
$col["m"] >= 1000000 {
    add("read", $col["read_x_ist"]); add("check", $col["check_x_ist"]); add("floor", $col["x_floor"])
    if ($col["ColPack_mb"] != "") add("colpack", $col["peak_mb"] / $col["ColPack_mb"])
    if ($col["colpack_whole_s"] > 0 && $col["whole_s"] > 0) add("whole", $col["whole_s"] / $col["colpack_whole_s"])
}
function show(label, name) { if (k[name]) printf "  %-36s %5.2f  (%.2f .. %.2f, %d graphs)\n", label, exp(s[name] / k[name]), lo[name], hi[name], k[name] }
END {
    print ""
    print "Key ratios over the graphs of at least 10^6 edges (geometric mean, range):"
    show("reader speed / istream tokenizer", "read")
    show("checker speed / istream tokenizer", "check")
    show("peak RSS / data-model floor", "floor")
    show("peak RSS / ColPack peak RSS", "colpack")
    show("whole -t 0 process / ColPack process", "whole")
    if (!k["read"] && !k["floor"]) print "  (no graph of 10^6 edges or more)"
}' "$results"
echo "Solver runs: -s $seed, -t $t_small below $big_from edges, -t $t_big from there; load average at the start: $load_start, at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$keep" = 1 ] || ! trap -p EXIT | grep -q .; then echo "Raw figures: $results" >&2; fi
