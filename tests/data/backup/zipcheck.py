#!/usr/bin/env python3
"""Zip archives for the backup tests, read and written by Python's zipfile.

  zipcheck.py list ARCHIVE           one line per entry, tab-separated:
                                     name (UTF-8), utf8-flag, create_system,
                                     mode (octal), date_time, size, crc ok
  zipcheck.py headers ARCHIVE        the same without reading the data
  zipcheck.py make ARCHIVE NAME...   an archive whose entries carry the
                                     given names, each holding its name
"""
import sys
import zipfile


def list_archive(path, test=True):
    with zipfile.ZipFile(path) as archive:
        bad = archive.testzip() if test else None
        for info in archive.infolist():
            mode = (info.external_attr >> 16) & 0o177777
            date = "%04d-%02d-%02d %02d:%02d:%02d" % info.date_time
            print("\t".join([info.filename, str((info.flag_bits >> 11) & 1),
                             str(info.create_system), oct(mode), date,
                             str(info.file_size),
                             "bad" if bad == info.filename else "ok"]))


def make_archive(path, names):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in names:
            archive.writestr(zipfile.ZipInfo(name, (2006, 12, 24, 10, 30, 0)), name.encode())


if __name__ == "__main__":
    if sys.argv[1] == "list":
        list_archive(sys.argv[2])
    elif sys.argv[1] == "headers":
        list_archive(sys.argv[2], test=False)
    elif sys.argv[1] == "make":
        make_archive(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(2)
