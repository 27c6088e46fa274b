# Sourced by the benchmarks: the 833-byte KORVELD.CFG of their layout, the
# TIC, inbound, destination and temporary directories and NEWFILES.TXT below
# drive C:.

# One text field of the record: the text, then NULs to its size.
korveld_field() { printf '%s' "$1"; head -c $(( $2 - ${#1} )) /dev/zero; }

# korveld_cfg FILE [FLAGS] [ZIP] [ARJ] [LHA] [ARC]: FLAGS are the four option
# bytes as printf escapes (by default the TIC and inbound files are deleted
# after placing, duplicates and missing files left as they are), then the
# archiver commands (none by default).
korveld_cfg() {
    local file=$1 flags=${2:-'\001\001\000\000'}
    {
        korveld_field 'C:\TIC\' 129
        korveld_field 'C:\INBOUND\' 129
        korveld_field 'C:\NEWFILES.TXT' 129
        korveld_field 'C:\FILES\' 129
        printf '%b' "$flags"
        korveld_field "${3:-}" 46; korveld_field "${4:-}" 46; korveld_field "${5:-}" 46; korveld_field "${6:-}" 46
        korveld_field 'C:\TEMP\' 129
    } > "$file"
}
