#!/usr/bin/env bash
# Whole-process speed of "quorv-rtf text" against Debian's "unrtf --text" on
# the same 2 MB description in the style the Windows control writes (French
# text, two fonts, colours, \'e9 escapes, a paragraph every few hundred
# bytes), measured side by side in one run by hyperfine.
# Goal: quorv-rtf takes at most half the time of unrtf.
#
#   bench/rtf_text_vs_unrtf.sh [path/to/quorv-rtf] [size in bytes]
# Build quorv-rtf in Release first (cmake -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tool=${1:-$root/build-rel/tools/quorv-rtf/quorv-rtf}
size=${2:-2097152}
goal=0.5
for need in hyperfine unrtf perl; do
  command -v "$need" >/dev/null || { echo "missing: $need (apt-get install $need)" >&2; exit 2; }
done
[ -x "$tool" ] || { echo "missing: $tool (build quorv-rtf in Release)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
doc=$work/description.rtf

# The description, as RichEdit writes it: header, font and colour tables on
# their own lines, then formatting changes run together, a space only before text.
perl -e '
  my $size = $ARGV[0];
  my @words = qw(le lanceur projette une sph\\'"'"'e8re de feu qui explose \\'"'"'e0 l\\rquote impact
                 les cr\\'"'"'e9atures prises dans la zone subissent des d\\'"'"'e9g\\'"'"'e2ts un jet
                 de r\\'"'"'e9flexes r\\'"'"'e9ussi r\\'"'"'e9duit moiti\\'"'"'e9 port\\'"'"'e9e dur\\'"'"'e9e
                 instantan\\'"'"'e9e composantes verbale gestuelle mat\\'"'"'e9rielle niveau \\'"'"'e9cole);
  my $out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 Verdana;}"
          . "{\\f1\\fnil\\fcharset0 Courier New;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;"
          . "\\red0\\green0\\blue255;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
  my ($i, $n) = (0, 0);
  while (length($out) < $size - 64) {
    my $par = "";
    my $len = 150 + ($n * 37) % 300;
    while (length($par) < $len) {
      my $w = $words[$i++ % @words];
      if ($i % 23 == 0) { $par .= "\\cf1\\b $w\\cf0\\b0 "; }
      elsif ($i % 17 == 0) { $par .= "\\f1 $w\\f0 "; }
      elsif ($i % 29 == 0) { $par .= "\\cf2\\i $w\\cf0\\i0 "; }
      else { $par .= "$w "; }
    }
    $n++;
    $out .= ($n % 9 == 0 ? "\\pard\\qc " : ($n % 9 == 1 ? "\\pard " : "")) . $par . "\\par\r\n";
  }
  print $out, "}\r\n";
' "$size" > "$doc"

# Both print the text of the description (unrtf in Latin-1, after a comment
# of its own; quorv-rtf in UTF-8): the same work.
"$tool" text "$doc" > "$work/quorv.txt"
unrtf --text "$doc" > "$work/unrtf.txt" 2>/dev/null
printf 'description: %d bytes, %d paragraphs; text: quorv-rtf %d bytes, unrtf %d bytes\n' \
  "$(stat -c %s "$doc")" "$(wc -l < "$work/quorv.txt")" \
  "$(stat -c %s "$work/quorv.txt")" "$(stat -c %s "$work/unrtf.txt")"

hyperfine -N --warmup 3 --min-runs 20 --export-json "$work/times.json" \
  -n quorv-rtf "$tool text $doc" -n unrtf "unrtf --text $doc"

# Wall time is the goal; CPU time (user + system) is given beside it, as it
# varies less on a shared machine.
jq -r --argjson goal "$goal" '
  def ms: . * 1000 | round | tostring + " ms";
  def r2: . * 100 | round / 100 | tostring;
  (.results[] | select(.command == "quorv-rtf")) as $q
  | (.results[] | select(.command == "unrtf")) as $u
  | "ratio quorv-rtf text / unrtf --text, wall: \($q.mean | ms) / \($u.mean | ms) = \($q.mean / $u.mean | r2)"
    + " (goal <= \($goal)) " + (if $q.mean / $u.mean <= $goal then "met" else "MISSED" end),
    "ratio quorv-rtf text / unrtf --text, CPU: \($q.user + $q.system | ms) / \($u.user + $u.system | ms) = "
    + "\(($q.user + $q.system) / ($u.user + $u.system) | r2)"
' "$work/times.json"
