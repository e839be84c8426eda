#!/usr/bin/env python3
"""Writes the hand-made seed corpus of the printer dialogue fuzz target into fuzz/corpus.

Each seed describes one printer and its port component in the record format that
fake_component.h gives. Run it again after changing a seed here; the files are kept in the
repository, so building and testing never need Python.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")

ANY_GROUP = 0xFF


def u16(v):
    return struct.pack("<H", v)


def words(values):
    return b"".join(struct.pack("<i", v) for v in values)


def reply(selector, arg, data, group=ANY_GROUP):
    return bytes([0, selector, arg, group]) + u16(len(data)) + data


def fallback(selector, data):
    return bytes([1, selector]) + u16(len(data)) + data


def fault_bytes(library_missing=False, missing=(), open_result=None, length=None):
    """length: None honest, 0 zero, ('above', n), or ('given', n)."""
    flags = 0x01 if library_missing else 0
    for i, name in enumerate(("open", "get", "set", "write")):
        if name in missing:
            flags |= 0x02 << i
    tail = b""
    if open_result is not None:
        flags |= 0x20
        tail += struct.pack("<i", open_result)
    if length == 0:
        flags |= 0x40
    elif isinstance(length, tuple) and length[0] == "above":
        flags |= 0x80
        tail += bytes([length[1]])
    elif isinstance(length, tuple) and length[0] == "given":
        flags |= 0xC0
        tail += struct.pack("<I", length[1])
    return bytes([flags]) + tail


def fault(transaction, **kw):
    return bytes([2]) + u16(transaction) + fault_bytes(**kw)


def every_transaction(**kw):
    return bytes([3]) + fault_bytes(**kw)


def address(text):
    data = text.encode("utf-16-le")
    return bytes([4, len(text)]) + data


def selection(page, row, how, value=None):
    out = bytes([5, page, row, how])
    if how == 6:
        out += struct.pack("<i", value)
    return out


def crc16_modbus(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def eds(data):
    return reply(0, 3, data + struct.pack("<I", crc16_modbus(data)))


def limits(records):
    return reply(0, 1, b"".join(struct.pack("<iii", mx, mn, df) for mx, mn, df in records))


def group(g, rows):
    """rows: (param, base) pairs; the count byte is the number of rows."""
    count = bytes([len(rows) & 0xFF])
    return (reply(2, 0, count + bytes(p for p, _ in rows), g) +
            reply(2, 1, count + bytes(b for _, b in rows), g))


def common(status=(0, 0, 12840, 24, 35)):
    return (reply(0, 0, "V1.02 2026-03-18".encode()) + eds(bytes(range(16))) +
            reply(0, 4, words(status)) + fallback(3, "参数".encode("gbk")) +
            fallback(1, "选项".encode("gbk")))


PLAIN = 255

SEEDS = {}

# No record at all: a printer that answers every query with nothing.
SEEDS["empty"] = b""

# An ordinary printer: plain and named rows, a value outside its limits, a parameter with no
# limits record, the memory peek, and Save with every kind of selection.
SEEDS["ordinary"] = (
    common() +
    limits([(3, 1, 1), (1, -2, 0), (2, 0, 0), (10, -10, 0), (5, -5, 0)]) +
    reply(0, 2, words([2, -1, 7, 3, -1, 4])) +
    group(0, [(0, 10), (1, PLAIN), (2, 250), (5, PLAIN)]) +
    group(1, [(3, PLAIN), (4, 0)]) +
    group(2, [(4, PLAIN)]) +
    reply(3, 0, "打印模式".encode("gbk"), 0) +
    reply(1, 11, "高密度".encode("gbk")) +
    reply(4, 0, bytes([0x78, 0x56, 0x34, 0x12])) +
    address("1a2b") +
    selection(0, 0, 0) + selection(0, 1, 1) + selection(0, 2, 2) + selection(1, 0, 3) +
    selection(1, 1, 4) + selection(2, 0, 5) + selection(0, 3, 6, 12345))

# The most a load may read: three groups of 30 rows, each named over 256 values.
SEEDS["largest"] = (
    common(status=[0] * 16) +
    limits([(255, 0, i) for i in range(30)]) +
    reply(0, 2, words([i if i % 2 else -1 for i in range(30)])) +
    b"".join(group(g, [(i, (g * 30 + i) % 255) for i in range(30)]) for g in range(3)))

# A damaged limits table: every row names 65,536 values. No value text may be read.
SEEDS["damaged-ranges"] = (
    common() +
    limits([(65535, 0, 0)] * 30) +
    reply(0, 2, words([0] * 30)) +
    b"".join(group(g, [(i, i) for i in range(30)]) for g in range(3)))

# At the edges of the budget: one row takes all 23,040 texts, so the named rows after it are
# damaged, on the same page and on the later ones; 4,096 numbers are listed, 4,097 are not.
SEEDS["budget-edge"] = (
    common() +
    limits([(23039, 0, 0), (0, 0, 0), (4096, 0, 0), (4095, 0, 0), (2147483647, -2147483648, 0)]) +
    reply(0, 2, words([5, 0, 4096, 4095, 0])) +
    group(0, [(0, 0), (1, 7), (2, PLAIN), (3, PLAIN), (4, PLAIN)]) +
    group(1, [(1, 7), (4, 9)]) +
    group(2, [(3, PLAIN)]))

# A component that reports lengths it did not write: up to 0xFFFFFFFF for every reply, above
# the capacity for the limits (the size message), nothing for the values.
SEEDS["lying-lengths"] = (
    common() +
    limits([(3, 1, 1), (9, 0, 5)]) +
    reply(0, 2, words([2, 4])) +
    group(0, [(0, PLAIN), (1, 20)]) +
    every_transaction(length=("given", 0xFFFFFFFF)) +
    fault(2, length=("above", 0)) +
    fault(3, length=0) +
    fault(9, length=("given", 1961)))

# Port faults transaction by transaction: the library missing, an export missing, the port
# not ready, an OpenUSBPort result whose low byte is 1; no PrinterWriteUsb for Save.
SEEDS["port-faults"] = (
    common() +
    limits([(3, 1, 1), (1, -2, 0)]) +
    reply(0, 2, words([2, -1])) +
    group(0, [(0, PLAIN), (1, 30)]) +
    group(1, [(1, PLAIN)]) +
    fault(1, library_missing=True) +
    fault(2, open_result=2) +
    fault(3, missing=("get",)) +
    fault(4, missing=("open",)) +
    fault(5, open_result=0x101) +
    fault(7, missing=("set",)) +
    every_transaction(missing=("write",)) +
    selection(0, 0, 4))

# No printer: the probe finds none, and the program ends there.
SEEDS["no-printer"] = common() + fault(0, open_result=0)

# The component cannot be loaded at all.
SEEDS["component-missing"] = every_transaction(library_missing=True)

# A count byte of 0xA0 (negative) with 35 entries, and a base list shorter than the index list.
SEEDS["negative-count"] = (
    common() +
    limits([(1, 0, 0)] * 40) +
    reply(0, 2, words([1] * 40)) +
    reply(2, 0, bytes([0xA0]) + bytes(range(35)), 0) +
    reply(2, 1, bytes([0xA0]) + bytes([PLAIN] * 35), 0) +
    reply(2, 0, bytes([5, 0, 1, 2, 3, 4]), 1) +
    reply(2, 1, bytes([5, PLAIN, PLAIN]), 1) +
    selection(0, 29, 1))

# Replies cut short: partial records and words, an EDS image below 4 bytes, a bad CRC, a
# firmware text that fills its whole buffer, text bytes that are not valid GBK.
SEEDS["short-replies"] = (
    reply(0, 0, b"V" * 600) +
    reply(0, 3, bytes([1, 2, 3])) +
    reply(0, 1, bytes(25)) +
    reply(0, 2, bytes(7)) +
    reply(0, 4, bytes(3)) +
    reply(2, 0, bytes([3]), 0) +
    fallback(1, bytes([0x81, 0x20, 0xFF])) +
    fallback(3, bytes([0x81])) +
    address("-80000000") +
    reply(4, 0, bytes([0x80, 0xFF])))

# The heaviest load in memory: one row takes every value text the load may read, each 511
# bytes long, and the other 89 rows list 4,096 eleven-character numbers each.
SEEDS["heaviest"] = (
    reply(0, 0, b"V1.02") +
    limits([(23039, 0, 0), (-2147479553, -2147483648, 0)]) +
    reply(0, 2, words([0, -2147483648])) +
    fallback(1, b"T" * 511) +
    fallback(3, b"L" * 1959) +
    group(0, [(0, 0)] + [(1, PLAIN)] * 29) +
    group(1, [(1, PLAIN)] * 30) +
    group(2, [(1, PLAIN)] * 30))

# Reported lengths that no reply can have: 0xFFFFFFFF wraps to 0 when one is added in a
# 32-bit size, 0xFFFFFFFE just below it, 0x80000000 sets the sign bit of a 32-bit int. Each
# lies once, in one transaction of a small printer that asks every query (firmware, limits,
# values, EDS, status, value text, the two group lists, label, memory word) and writes,
# while every other reply is honest, so that the queries after it still happen as usual: one
# seed per length and transaction, over the whole run (load, memory peek, Save, Restore).
EVERY_QUERY = (
    common() +
    limits([(1, 0, 0), (5, 0, 1)]) +
    reply(0, 2, words([1, 3])) +
    group(0, [(0, 10), (1, PLAIN)]) +
    reply(4, 0, bytes([0x78, 0x56, 0x34, 0x12])) +
    address("1a2b") +
    selection(0, 0, 4))
EVERY_QUERY_TRANSACTIONS = 23  # 21 in the load (with the memory peek), Save, Restore defaults
for huge in (0xFFFFFFFF, 0xFFFFFFFE, 0x80000000):
    for t in range(EVERY_QUERY_TRANSACTIONS):
        SEEDS["length-%08x-at-%02d" % (huge, t)] = EVERY_QUERY + fault(t, length=("given", huge))

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print("wrote", len(SEEDS), "seeds,", sum(len(d) for d in SEEDS.values()), "bytes, into", OUT)
