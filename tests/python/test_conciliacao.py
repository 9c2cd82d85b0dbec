"""The bank reconciliation from Python: a statement imported, its lines with their proposals as
objects with the attributes the tool's JSON has as keys, a proposal accepted, a refusal as
FluxoraError, the bank's balance beside the account's."""
import datetime
import os
from decimal import Decimal

import pytest

import fluxora
from fluxora import FluxoraError

D = datetime.date
MARCO = os.path.join(os.path.dirname(__file__), "..", "conciliacao", "extratos", "marco-1252.ofx")
CONTA = "1.0202"  # an account the other tests of the session leave alone


def test_a_statement_reconciled_from_python(fx):
    aluguel = fx.FazerLancamentoFX(D(2027, 3, 5), D(2027, 3, 5), Decimal("-1850.00"),
                                   "Aluguel de março", CONTA, "2.02", Documento="ALUG03")
    r = fx.ImportarExtrato(MARCO, CONTA)
    assert (r.novas, r.repetidas) == (11, 0)
    assert r.saldo_extrato == Decimal("9919.70") and isinstance(r.saldo_extrato, Decimal)
    assert r.data_saldo == D(2027, 3, 31)
    assert "A conta 1.0202 passa a ser a da conta bancária 001/98765-4." in r.avisos
    assert fx.ImportarExtrato(MARCO, CONTA, Simular=True).novas == 0

    with pytest.raises(TypeError):
        fx.LinhasDoExtrato(CONTA, De="2027-03-05")
    linhas = fx.LinhasDoExtrato(CONTA, De=D(2027, 3, 5), Ate=D(2027, 3, 5))
    assert len(linhas) == 1
    linha = linhas[0]
    assert (linha.data, linha.valor, linha.descricao, linha.situacao) == (
        D(2027, 3, 5), Decimal("-1850.00"), "PAGTO ALUGUEL MARÇO", "pendente")
    s = linha.sugestoes[0]
    assert (s.tipo, s.lancamentos) == ("total", [aluguel.Id])
    assert s.motivo == "mesmo valor; mesmo dia; documento igual; histórico parecido (ALUGUEL)"

    simulado = fx.AplicarConciliacao(CONTA, Simular=True)
    assert [(a.linha, a.lancamentos) for a in simulado.aplicadas] == [(linha.linha, [aluguel.Id])]
    feita = fx.ConciliarLinha(linha.linha, linha.versao, [aluguel.Id])
    assert (feita.situacao, feita.lancamentos) == ("conciliada", [aluguel.Id])
    with pytest.raises(FluxoraError) as e:
        fx.ConciliarLinha(linha.linha, linha.versao, [aluguel.Id])
    assert e.value.numero == fluxora.FX_ERRO_CONCILIACAO
    assert e.value.origem == "em CConciliacao.ConciliarLinha"
    assert fx.IgnorarLinha(linha.linha + 1, 0).situacao == "ignorada"

    saldo = fx.ConferirSaldo(CONTA)
    assert (saldo.data_saldo, saldo.saldo_banco, saldo.saldo_realizado) == (
        D(2027, 3, 31), Decimal("9919.70"), Decimal("-1850.00"))
    assert saldo.diferenca == Decimal("11769.70")


def test_the_reconciliation_reads_integers_as_every_method_does(fx):
    # A float or a number out of range is refused as the facade's methods refuse it.
    with pytest.raises(TypeError, match="Tipo inválido: esperava um número inteiro"):
        fx.IgnorarLinha(1.5, 0)
    with pytest.raises(OverflowError, match="Número fora do limite"):
        fx.IgnorarLinha(2**40, 0)
