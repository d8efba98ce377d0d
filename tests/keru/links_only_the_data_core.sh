#!/bin/sh
# keru links the data core and nothing of the form: no terminal library, no
# cell memory or other console state, no form state record, no lookups that
# print. Run on the keru binary; fails naming what it found.
set -u
binary=$1
symbols=$(nm -C "$binary") || { echo "nm could not read $binary"; exit 1; }
# The searches must be there, or this check would pass on anything.
printf '%s\n' "$symbols" | grep -q 'havrel::searchCities' || { echo "no data core in $binary"; exit 1; }
found=$(printf '%s\n' "$symbols" |
    grep -E 'curses|_nc_|stdscr|newterm|setupterm|FormState|havrel::state( |$)|havrel::console::|havrel::(lookUp|browse|showCity|drawNavButtons|edit|runMainLoop|mouseService|locateDataFile|decodeCode)' |
    grep -Ev 'havrel::console::(cp437ToUnicode|cp437ToAscii|unicodeToCp437|\(anonymous namespace\)::(LowPictures|LowAscii|HighHalf|HighAscii|House|fromPair))')
if [ -n "$found" ]; then
    echo "keru links what is not the data core:"
    printf '%s\n' "$found"
    exit 1
fi
