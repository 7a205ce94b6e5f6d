#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/.

The sealed seeds are made with python3-cryptography, under the same fixed key
as fuzz/open_oracle.hpp, so the fuzzer starts from vaults that open.
Run again only when the seeds are to change: python3 fuzz/make_seeds.py
"""
import os
from pathlib import Path

from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305

HERE = Path(__file__).resolve().parent
KEY = bytes([0x4f, 0x52, 0x56, 0x41, 0x2d, 0x66, 0x75, 0x7a, 0x7a, 0x2d, 0x6b,
             0x65, 0x79, 0x2d, 0x30, 0x31, 0x9a, 0x17, 0x3c, 0xe2, 0x55, 0x08,
             0xb1, 0x6d, 0x40, 0xf3, 0x2e, 0x91, 0x7c, 0x0a, 0xd4, 0x63])
CONFIG = (b"OPCONFIG v1: profile=CLASS-2; policy=STRICT; allow=USB-KEY-7731; "
          b"flag=ORVA{only_key_unlocks}")

UTF8 = {
    "ascii": CONFIG,
    "cyrillic": "Сейф, а не брама: ключ відмикає".encode(),
    "mixed_valid": "a\u00e9\u20ac\U0001F512\U0010FFFF\ufffd".encode(),
    "truncated": b"ok \xe2\x82 \xf0\x9f\x94 \xc3",
    "overlong": b"\xc0\xaf \xe0\x80\xaf \xf0\x80\x80\xaf \xc1\xbf",
    "surrogates": b"\xed\xa0\x80\xed\xbf\xbf\xed\x9f\xbf",
    "above_max": b"\xf4\x90\x80\x80 \xf5\x80 \xf8\x88\x80\x80\x80 \xff\xfe",
    "stray_continuation": b"\x80\xbf abc \x80\x80\x80",
    "format": b"%s%n%x%p",
}


def write(target, name, data):
    path = HERE / "corpus" / target / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def sealed_vault(plaintext, salt, nonce):
    return salt + nonce + ChaCha20Poly1305(KEY).encrypt(nonce, plaintext, b"")


def main():
    for name, data in UTF8.items():
        write("utf8_fuzz", name, data)

    salt = bytes(range(16))
    nonce = bytes(range(100, 112))
    # Even first byte: the rest is the vault file itself.
    write("open_bytes_fuzz", "file_real", b"\x00" + sealed_vault(CONFIG, salt, nonce))
    write("open_bytes_fuzz", "file_empty_plain", b"\x00" + sealed_vault(b"", salt, nonce))
    write("open_bytes_fuzz", "file_bad_utf8",
          b"\x00" + sealed_vault(UTF8["overlong"] + UTF8["truncated"], salt, nonce))
    for size in (0, 28, 29, 43, 44, 136):
        write("open_bytes_fuzz", f"file_random_{size}", b"\x02" + os.urandom(size))
    # Odd first byte: the rest is a plaintext sealed by the target.
    write("open_bytes_fuzz", "plain_config", b"\x01" + CONFIG)
    write("open_bytes_fuzz", "plain_surrogates", b"\x01" + UTF8["surrogates"])

    # read_vault_fuzz: a mode byte (bits 0-1: what fstat reports; 0xFC and up:
    # stretched to the size bound), an amount, then the file.
    real = sealed_vault(CONFIG, salt, nonce)
    write("read_vault_fuzz", "file_real", b"\x00\x00" + real)
    write("read_vault_fuzz", "file_empty", b"\x00\x00")
    write("read_vault_fuzz", "file_28", b"\x00\x00" + os.urandom(28))
    write("read_vault_fuzz", "file_29", b"\x00\x00" + os.urandom(29))
    write("read_vault_fuzz", "grew_after_fstat", b"\x01\x40" + real)
    write("read_vault_fuzz", "shrank_after_fstat", b"\x02\x10" + real)
    write("read_vault_fuzz", "fstat_says_empty", b"\x03\x00" + real)
    write("read_vault_fuzz", "at_the_bound", b"\xfc\x02" + real)
    write("read_vault_fuzz", "past_the_bound", b"\xfc\x03" + real)
    write("read_vault_fuzz", "past_the_bound_after_fstat", b"\xfd\x80" + real)


if __name__ == "__main__":
    main()
