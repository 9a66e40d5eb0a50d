#!/usr/bin/env python3
"""Describes a zip archive as the zip tests expect to see it, one line per fact.

The archive is read with Python's zipfile, and the local headers, which zipfile mostly skips,
are decoded from the raw bytes, so the description never depends on the reader under test.
Names are printed as hex of their stored bytes so the output is the same under any locale.
"""

import struct
import sys
import zipfile
import zlib

LOCAL_HEADER = struct.Struct("<IHHHHHIIIHH")
LOCAL_SIGNATURE = 0x04034B50
END_SIGNATURE = b"PK\x05\x06"
ZIP64_LOCATOR_SIGNATURE = b"PK\x06\x07"


def stored_name(info):
    # zipfile decodes names without the UTF-8 flag as code page 437; encoding back gives the bytes.
    return info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")


def local_header(raw, info):
    fields = LOCAL_HEADER.unpack_from(raw, info.header_offset)
    (signature, _version, flags, method, time, date, _crc, _csize, _size, name_len,
     extra_len) = fields
    if signature != LOCAL_SIGNATURE:
        return "bad-signature"
    start = info.header_offset + LOCAL_HEADER.size
    name = raw[start:start + name_len]
    same = "same" if name == stored_name(info) else name.hex()
    return f"flag:0x{flags:04x},method:{method},date:{date},time:{time},extra:{extra_len},name:{same}"


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        raw = f.read()
    end = raw.rfind(END_SIGNATURE)
    zip64 = end >= 20 and raw[end - 20:end - 16] == ZIP64_LOCATOR_SIGNATURE
    with zipfile.ZipFile(path) as archive:
        bad = archive.testzip()
        print(f"comment={len(archive.comment)} zip64={int(zip64)} test={'ok' if bad is None else bad}")
        for info in archive.infolist():
            data = archive.read(info)
            year, month, day, hour, minute, second = info.date_time
            print(f"name={stored_name(info).hex()} flag=0x{info.flag_bits:04x}"
                  f" method={info.compress_type}"
                  f" time={year:04}-{month:02}-{day:02}T{hour:02}:{minute:02}:{second:02}"
                  f" extra={len(info.extra)} comment={len(info.comment)}"
                  f" attr=0x{info.external_attr:08x} internal={info.internal_attr}"
                  f" made_by=0x{info.create_system * 256 + info.create_version:04x}"
                  f" size={len(data)} crc={zlib.crc32(data):08x}"
                  f" local={local_header(raw, info)}")


if __name__ == "__main__":
    main()
