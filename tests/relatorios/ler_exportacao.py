#!/usr/bin/python3
"""Reads an export back with the tools its users have, and prints what they see, one line per
record, as JSON: `csv ARQUIVO SEPARADOR [--normalizar]` through Python's csv module (with
--normalizar, amounts with a decimal comma and dd/mm/aaaa dates are turned into the forms of the
default export), `xlsx ARQUIVO` through openpyxl (every sheet, its frozen panes and filter, each
cell's type, value and number format)."""
import csv
import json
import re
import sys


def ler_csv(arquivo, separador, normalizar):
    with open(arquivo, newline="", encoding="utf-8-sig") as f:
        for registro in csv.reader(f, delimiter=separador, strict=True):
            if normalizar:
                registro = [normalizado(campo) for campo in registro]
            print(json.dumps(registro, ensure_ascii=False))


def normalizado(campo):
    m = re.fullmatch(r"(\d\d)/(\d\d)/(\d{4})(.*)", campo)
    if m:
        return "%s-%s-%s%s" % (m.group(3), m.group(2), m.group(1), m.group(4))
    if re.fullmatch(r"-?\d+,\d\d", campo):
        return campo.replace(",", ".")
    return campo


def ler_xlsx(arquivo):
    import openpyxl

    livro = openpyxl.load_workbook(arquivo)
    for folha in livro.worksheets:
        print(json.dumps({"folha": folha.title, "congelado": folha.freeze_panes,
                          "filtro": folha.auto_filter.ref, "dimensao": folha.dimensions},
                         ensure_ascii=False))
        for linha in folha.iter_rows():
            celulas = []
            for c in linha:
                if c.value is None:
                    celulas.append(None)
                    continue
                valor = c.value.isoformat() if hasattr(c.value, "isoformat") else c.value
                celulas.append([type(c.value).__name__, valor, c.number_format])
            print(json.dumps(celulas, ensure_ascii=False))


if __name__ == "__main__":
    if sys.argv[1] == "csv":
        ler_csv(sys.argv[2], sys.argv[3], "--normalizar" in sys.argv[4:])
    else:
        ler_xlsx(sys.argv[2])
