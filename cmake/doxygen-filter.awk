# The public headers as Doxygen reads them: their comments, written as plain "//" and "/* */"
# comments, are the reference documentation, and the first comment of a header documents the
# file. Separator comments ("// ---- ...") stay plain. Lines keep their numbers.
function documenting(line) {
  if (line ~ /^[[:space:]]*(\/\/|\/\*)[[:space:]]*-{3,}/) return line
  sub(/^[[:space:]]*\/\//, "&/", line)
  sub(/^[[:space:]]*\/\*/, "&*", line)
  return line
}
function of_the_file(line) {
  if (line ~ /\*\//) sub(/[[:space:]]*\*\//, " \\file */", line)
  else line = line " \\file"
  return line
}
NR == 1 { in_first = $0 ~ /^[[:space:]]*(\/\/|\/\*)/ }
{
  line = documenting($0)
  if (in_first && $0 !~ /^[[:space:]]*(\/\/|\/\*|\*)/) {
    print of_the_file(held)
    in_first = 0
  } else if (NR > 1) {
    print held
  }
  held = line
}
END { print held }
