#!/usr/bin/env bash
# Stands in for kestrane-smb-browse in the provider's tests. The scenario is the value of
# --config; the URL is the last argument, or with --url-from-stdin the line on standard input. Writes the helper's stream format (SmbListing.h).
set -u
export LC_ALL=C
scenario=
url=
via=argument
while [ $# -gt 0 ]; do
    case "$1" in
        --config) scenario=$2; shift 2 ;;
        --timeout|--debug) shift 2 ;;
        --url-from-stdin) shift; via=stdin; IFS= read -r -t 60 url || exit 1 ;;
        *) url=$1; shift ;;
    esac
done

u32() {
    local b
    printf -v b '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
    printf "$b"
}
entry() { printf R; u32 "$1"; u32 ${#2}; printf %s "$2"; u32 ${#3}; printf %s "$3"; }
end() { printf E; u32 "$1"; }

case "$scenario" in
    list)      # two workgroups, a server and a share: the provider keeps what the level lists
        printf KSB1
        entry 1 TESTGRP KFILE; entry 1 OTHERGRP KOTHER; entry 2 KFILE 'file server'; entry 3 public ''
        end 0 ;;
    echo-url)  # workgroups ONE and TWO; else one server named after the URL that arrived,
               # with how it arrived as comment
        printf KSB1
        if [ "$url" = smb:// ]; then entry 1 ONE ''; entry 1 TWO ''; else entry 2 "$url" "$via"; fi
        end 0 ;;
    hostile)   # the browse list of a hostile master: names and comments that would break a row,
               # hide or turn around their text, or pass for another name
        printf KSB1
        if [ "$url" = smb:// ]; then
            entry 1 TESTGRP KFILE
            entry 1 'EV;GRP' KEVIL
            entry 1 $'BAD\xe2\x80\xaeGRP' KEVIL
            entry 1 $'\xd0\x9e\xd0\xa4\xd0\x98\xd0\xa1' KOFFICE            # ОФИС, all Cyrillic
            entry 1 $'P\xd0\x90YROLL' KEVIL                                   # Latin with a Cyrillic А
        else
            entry 2 KFILE 'file server'
            entry 2 'FS;10.0.0.1' 'evil'
            entry 2 $'KPRINT\r\nX' 'print server'
            entry 2 $'EVIL\tPC' 'tab'
            entry 2 $'KFILE\xe2\x80\xaeexe.txt' 'bidi'
            entry 2 $'\xe2\x80\x8fRLM' 'mark'
            entry 2 $'KF\xd0\x86LE' 'look-alike'                              # Cyrillic І
            entry 2 $'K\xffBAD' 'not UTF-8'
            entry 2 $'\xd0\xa4\xd0\x90\xd0\x99\xd0\x9b' $'\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb'   # ФАЙЛ, файл
            entry 2 KNOTE $'a;b\tc\r\nd\xe2\x80\xaee\x01f;10.0.0.1'
            entry 2 KLONG "$(printf 'y%.0s' $(seq 300))"
        fi
        end 0 ;;
    enoent) printf KSB1; end 2 ;;
    refused) printf KSB1; end 111 ;;
    partial)   # a read failed after one entry
        printf KSB1; entry 2 KFILE ''; end 5 ;;
    slow) sleep 30 ;;
    late) sleep 10; printf KSB1; entry 2 LATE ''; end 0 ;;
    junk) printf 'no stream at all' ;;
    cut) printf KSB1; entry 2 KFILE 'file server' | head -c 9 ;;
    crash) printf KSB1; end 0; kill -SEGV $$ ;;
    *) exit 2 ;;
esac
