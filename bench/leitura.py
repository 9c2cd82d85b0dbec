"""The library's reads from Python, timed as a host calls them: after one login, each call of
Saldos and Previsao, its rows made Python objects, the median of the samples.

    python3 leitura.py LEDGER DAY FIRST LAST SAMPLES   (login and password from FLUXORA_USUARIO
                                                        and FLUXORA_SENHA)

Prints "saldos SECONDS ROWS" and "previsao SECONDS ROWS".
"""
import datetime
import os
import statistics
import sys
import time

import fluxora


def medir(chamada, amostras):
    tempos, linhas = [], []
    for _ in range(amostras):
        t0 = time.perf_counter()
        linhas = chamada()
        tempos.append(time.perf_counter() - t0)
    return statistics.median(tempos), len(linhas)


def main():
    path, dia, de, ate, amostras = sys.argv[1:6]
    dia, de, ate = (datetime.date.fromisoformat(d) for d in (dia, de, ate))
    fx = fluxora.Fluxora()
    fx.InicializarFX(path, os.environ["FLUXORA_USUARIO"], os.environ["FLUXORA_SENHA"])
    for nome, chamada in [("saldos", lambda: fx.Saldos(dia)),
                          ("previsao", lambda: fx.Previsao(de, ate, "dia"))]:
        segundos, linhas = medir(chamada, int(amostras))
        print(nome, f"{segundos:.6f}", linhas)


if __name__ == "__main__":
    main()
