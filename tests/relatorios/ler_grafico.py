#!/usr/bin/python3
"""Reads a chart back and prints what is in it as JSON. `svg ARQUIVO`: parsed as XML, the
size, every text, and how many elements are filled or stroked with each colour. `png ARQUIVO`:
the signature and header checked, the pixels decoded (zlib and the five PNG filters) and counted
by colour."""
import json
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def ler_svg(arquivo):
    raiz = ET.parse(arquivo).getroot()
    assert raiz.tag == "{http://www.w3.org/2000/svg}svg", raiz.tag
    textos, preenchidos, tracados = [], {}, {}
    for e in raiz.iter():
        if e.tag.endswith("}text"):
            textos.append("".join(e.itertext()))
        for atributo, contagem in (("fill", preenchidos), ("stroke", tracados)):
            cor = e.get(atributo)
            if cor and cor.startswith("#"):
                contagem[cor.upper()] = contagem.get(cor.upper(), 0) + 1
    print(json.dumps({"largura": raiz.get("width"), "altura": raiz.get("height"),
                      "viewBox": raiz.get("viewBox"), "textos": textos,
                      "preenchidos": preenchidos, "tracados": tracados}, ensure_ascii=False))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def ler_png(arquivo):
    dados = open(arquivo, "rb").read()
    assert dados[:8] == b"\x89PNG\r\n\x1a\n", "assinatura"
    pos, idat, cabecalho = 8, b"", None
    while pos < len(dados):
        n, tipo = struct.unpack(">I4s", dados[pos:pos + 8])
        corpo = dados[pos + 8:pos + 8 + n]
        assert zlib.crc32(tipo + corpo) == struct.unpack(">I", dados[pos + 8 + n:pos + 12 + n])[0]
        if tipo == b"IHDR":
            cabecalho = struct.unpack(">IIBBBBB", corpo)
        elif tipo == b"IDAT":
            idat += corpo
        pos += 12 + n
    largura, altura, bits, tipo_cor, _, _, entrelacado = cabecalho
    assert bits == 8 and tipo_cor in (2, 6) and entrelacado == 0, cabecalho
    canais = 3 if tipo_cor == 2 else 4
    cru = zlib.decompress(idat)
    passo = largura * canais
    anterior = bytearray(passo)
    cores = {}
    for y in range(altura):
        filtro = cru[y * (passo + 1)]
        linha = bytearray(cru[y * (passo + 1) + 1:(y + 1) * (passo + 1)])
        for i in range(passo):
            a = linha[i - canais] if i >= canais else 0
            b = anterior[i]
            c = anterior[i - canais] if i >= canais else 0
            linha[i] = (linha[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[filtro]) & 0xFF
        for x in range(0, passo, canais):
            cor = "#%02X%02X%02X" % (linha[x], linha[x + 1], linha[x + 2])
            cores[cor] = cores.get(cor, 0) + 1
        anterior = linha
    print(json.dumps({"largura": largura, "altura": altura, "cores": cores}))


if __name__ == "__main__":
    (ler_svg if sys.argv[1] == "svg" else ler_png)(sys.argv[2])
