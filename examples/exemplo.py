"""A host of the library in Python: logs in, posts a forecast entry, settles it while another
workstation changes it (the concurrency refusal, told by its class, read again and retried), and
reports the account's register through a query read row by row.

    python3 exemplo.py BANCO LOGIN SENHA

The database password, when the ledger has one, comes from FLUXORA_DB_SENHA and is handed to the
library as an option (no environment variable is set from the program).
"""
import datetime
import os
import sys
import threading
from decimal import Decimal

import fluxora


def entrar(fx, banco, login, senha):
    fx.InicializarFX(banco, login, senha, SenhaBancoDeDados=os.environ.get("FLUXORA_DB_SENHA"))


def ler(fx, id_):
    """The entry as it stands now: its version, amount and state."""
    rs = fx.AbrirRecordsetFX(f"SELECT IdConcorrencia, Valor, Realizado FROM Lancamentos "
                             f"WHERE Id = {int(id_)}")
    return rs.Field("IdConcorrencia"), rs.Field("Valor"), rs.Field("Realizado")


def baixar_com_retentativa(fx, id_, versao, valor, data, tentativas=3):
    """Settles the entry in full on `data`, from the version the host saw. When another
    workstation changed it meanwhile (ConcorrenciaError) the entry is read again: still open, the
    settlement is repeated with what it holds now; settled by the other, nothing is left to do.
    Any other failure is raised."""
    for tentativa in range(1, tentativas + 1):
        b = fluxora.CBaixa()
        b.TipoBaixa, b.IdLancamento, b.IdConcorrencia = fluxora.BAIXA_TOTAL, id_, versao
        b.ValorBaixado, b.DataRealizacao = valor, data
        try:
            e = fx.BaixarLancamentoFX(b)
            print(f"baixado na tentativa {tentativa}: {e.Id} {e.Valor} ({e.Realizado})")
            return
        except fluxora.ConcorrenciaError:
            print(f"outra estação alterou o lançamento {id_}: lendo de novo")
            versao, valor, realizado = ler(fx, id_)
            if realizado != "?":
                print(f"já baixado por outra estação: {id_} {valor} ({realizado})")
                return
    raise RuntimeError(f"o lançamento {id_} mudou a cada tentativa")


def outra_estacao(banco, login, senha, id_, versao):
    """Another workstation: its own thread, its own connection; it settles part of the entry."""
    with fluxora.Fluxora() as fx:
        entrar(fx, banco, login, senha)
        b = fluxora.CBaixa()
        b.TipoBaixa, b.IdLancamento, b.IdConcorrencia = fluxora.BAIXA_PARCIAL, id_, versao
        b.ValorBaixado, b.DataRealizacao = Decimal("-1000.00"), datetime.date(2027, 3, 5)
        fx.BaixarLancamentoFX(b)


def razao(fx, conta):
    """The register of an account with its running balance: a report through the host's own
    query, read row by row."""
    with fx.AbrirCursorFX(f"SELECT Id, Data, Historico, Valor, Realizado, SaldoConta "
                          f"FROM Lancamentos WHERE CodConta = '{conta}' ORDER BY DataId") as linhas:
        for id_, data, historico, valor, realizado, saldo in linhas:
            print(f"{id_:>4} {data} {historico:<24} {valor:>12} {realizado} {saldo:>12}")


def main(banco, login, senha):
    with fluxora.Fluxora() as fx:
        entrar(fx, banco, login, senha)
        dia = datetime.date(2027, 3, 5)
        aluguel = fx.FazerLancamentoFX(dia, dia, Decimal("-1500.00"), "Aluguel de março",
                                       "1.0201", "2.02")
        print(f"lançado: {aluguel.Id} {aluguel.Valor}")

        # Meanwhile another workstation settles part of it: the version this host saw is old.
        outra = threading.Thread(target=outra_estacao,
                                 args=(banco, login, senha, aluguel.Id, aluguel.IdConcorrencia))
        outra.start()
        outra.join()

        baixar_com_retentativa(fx, aluguel.Id, aluguel.IdConcorrencia, aluguel.Valor,
                               datetime.date(2027, 3, 10))
        razao(fx, "1.0201")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(f"uso: {sys.argv[0]} BANCO LOGIN SENHA")
    try:
        main(*sys.argv[1:])
    except fluxora.FluxoraError as e:
        sys.exit(f"erro: {e}")
