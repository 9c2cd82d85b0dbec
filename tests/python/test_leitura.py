"""The reads from Python on a seeded random ledger: Saldos, Previsao, Razao and Mestres give the
rows `fluxora ... --formato json` writes, typed (Decimal, date), and the balances a recomputation
from the ledger's rows gives."""
import datetime
import json
import os
import random
import shutil
import subprocess
from decimal import Decimal

import pytest

import fluxora
from fluxora import CBaixa, CTransferencia, FluxoraError

D = datetime.date
SENHA = "senha-das-leituras"
CONTAS = ["1", "1.01", "1.0101", "1.0102", "1.02", "1.0201", "1.0202", "2", "2.01"]
TIPOS = {"1": 1, "1.01": 1, "1.02": 1, "2": -1, "2.01": -1, "2.02": -1, "2.03": -1, "3": 0}
CENTROS = ["", "", "01", "0101", "0102", "02", "0201"]
DIMENSOES = {"conta": CONTAS, "tipo": ["001", *TIPOS], "centro": CENTROS[2:],
             "parceiro": ["1", "2", "3"]}
OPCAO = {"conta": "--conta", "tipo": "--tipo", "centro": "--centro", "parceiro": "--parceiro"}


def ferramenta(*args):
    tool = os.environ.get("FLUXORA_TOOL") or shutil.which("fluxora")
    r = subprocess.run([tool, *args], check=True, capture_output=True, text=True,
                       env=dict(os.environ, FLUXORA_SENHA=SENHA))
    return r.stdout


def json_da_ferramenta(*args):
    return json.loads(ferramenta(*args, "--formato", "json"))


def como_json(linhas, modelo):
    """The rows as the tool writes them in JSON, each with the model row's keys."""
    def valor(v):
        if isinstance(v, Decimal):
            return f"{v:.2f}"
        if isinstance(v, datetime.date):
            return v.isoformat()
        return v
    assert len(linhas) == len(modelo)
    return [{k: valor(getattr(linha, k)) for k in m} for linha, m in zip(linhas, modelo)]


def operar(fx, rng, dia):
    """One random operation; the library's refusals are part of the game."""
    def data():
        return dia + datetime.timedelta(days=rng.randrange(40))
    o = rng.randrange(100)
    try:
        if o < 55:
            tipo, sinal = rng.choice(list(TIPOS.items()))
            valor = Decimal(rng.randrange(1, 900000)) / 100 * (sinal or rng.choice((1, -1)))
            d = data()
            fx.FazerLancamentoFX(d, d, valor, "ao acaso", rng.choice(CONTAS), tipo,
                                 rng.choice(CENTROS), rng.randrange(4))
            return
        if o < 65:
            t = CTransferencia()
            t.CodContaOrigem, t.CodContaDestino = rng.choice(CONTAS), rng.choice(CONTAS)
            t.Valor = Decimal(rng.randrange(1, 500000)) / 100
            t.DataDaTransferencia = data()
            t.HistoricoSaida = t.HistoricoEntrada = "transferência"
            fx.FazerTransferenciaFX(t)
            return
        linhas = fx.AbrirRecordsetFX(
            "SELECT Id, IdConcorrencia, Valor, Data FROM Lancamentos").Rows
        if not linhas:
            return
        id_, concorrencia, valor, dia_da_linha = rng.choice(linhas)
        if o < 88:
            b = CBaixa()
            b.TipoBaixa = rng.choice((fluxora.BAIXA_TOTAL, fluxora.BAIXA_PARCIAL,
                                      fluxora.BAIXA_NAO_REALIZADO))
            # Settled as not realised on its own day only; the others on theirs or another.
            b.DataRealizacao = dia_da_linha if b.TipoBaixa == 3 or rng.randrange(2) else data()
            b.ValorBaixado = (valor / 2).quantize(Decimal("0.01")) if b.TipoBaixa == 2 else valor
            b.IdLancamento, b.IdConcorrencia = id_, concorrencia
            fx.BaixarLancamentoFX(b)
        elif o < 95:
            fx.EstornarLancamentoFX("estorno", id_, concorrencia)
        else:
            fx.ExcluirLancamentoFX(id_, concorrencia)
    except FluxoraError:
        pass


@pytest.fixture(scope="module")
def razao(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("leituras") / "razao.db")
    ferramenta("init", path, "--exemplo")
    ferramenta("mestre", path, "centro", "0102", "--inativar")
    fx = fluxora.Fluxora()
    fx.InicializarFX(path, "admin", SENHA)
    rng = random.Random(2027)
    for _ in range(150):
        operar(fx, rng, D(2027, 3, 1))
    return path, fx, rng


def por_definicao(rows, dimensao, codigo, dia, proprio=False):
    """The balance of `codigo` at the end of `dia` as the sum of the rows that count in it."""
    coluna = {"conta": 0, "tipo": 1, "centro": 2, "parceiro": 3}[dimensao]
    total = Decimal(0)
    for linha in rows:
        data, valor, realizado, cod = linha[4], linha[5], linha[6], linha[coluna]
        if data > dia or realizado == "N" or cod is None:
            continue
        if dimensao == "parceiro":
            pertence = str(cod) == codigo
        elif dimensao == "tipo" and cod == "001":
            pertence = codigo == "001"
        else:
            pertence = cod.lower() == codigo.lower() if proprio else cod.lower().startswith(
                codigo.lower())
        if pertence:
            total += valor
    return total


def test_the_balance_trees_are_the_tools_and_the_definitions(razao):
    path, fx, rng = razao
    rows = fx.AbrirRecordsetFX("SELECT CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Data, "
                               "Valor, Realizado FROM Lancamentos").Rows
    for dimensao in DIMENSOES:
        dia = D(2027, 3, 1) + datetime.timedelta(days=rng.randrange(45))
        linhas = fx.Saldos(dia, dimensao)
        modelo = json_da_ferramenta("saldos", path, "--data", dia.isoformat(), "--dimensao",
                                    dimensao)
        assert como_json(linhas, modelo) == modelo, dimensao
        for linha in linhas:
            assert isinstance(linha.saldo, Decimal) and isinstance(linha.nivel, int)
            assert linha.saldo == por_definicao(rows, dimensao, linha.codigo, dia), linha
            assert linha.saldo_proprio == por_definicao(rows, dimensao, linha.codigo, dia, True)
    assert [l.codigo for l in fx.Saldos(D(2027, 3, 31), "conta", 1)] == ["1", "2"]
    assert fx.Saldos(D(2027, 3, 31), dimensao="centro")[2].situacao == "inativo"


def test_the_forecasts_registers_and_master_lists_are_the_tools(razao):
    path, fx, rng = razao
    for dimensao in [*DIMENSOES, "global"]:
        de = D(2027, 2, 25) + datetime.timedelta(days=rng.randrange(40))
        ate, hoje = de + datetime.timedelta(days=rng.randrange(50)), D(2027, 3, 20)
        por = rng.choice(("dia", "semana", "mes"))
        codigo = rng.choice(DIMENSOES.get(dimensao, [""]))
        filtro = [OPCAO[dimensao], codigo] if dimensao != "global" else []
        linhas = fx.Previsao(de, ate, por, dimensao=dimensao, codigo=codigo, hoje=hoje)
        modelo = json_da_ferramenta("previsao", path, "--de", de.isoformat(), "--ate",
                                    ate.isoformat(), "--por", por, "--hoje", hoje.isoformat(),
                                    *filtro)
        assert como_json(linhas, modelo) == modelo, (dimensao, codigo, por)
        assert isinstance(linhas[0].inicio, datetime.date) and linhas[0].inicio == de
    for codigo, de, ate in [("1.02", D(2027, 3, 10), D(2027, 3, 25)), ("1", None, D(2027, 3, 15)),
                            (None, D(2027, 4, 1), None)]:
        args = (["--conta", codigo] if codigo else []) + (["--de", de.isoformat()] if de else []) \
            + (["--ate", ate.isoformat()] if ate else [])
        linhas = fx.Razao("conta" if codigo else "global", codigo, de, ate)
        modelo = json_da_ferramenta("razao", path, *args)
        assert como_json(linhas, modelo) == modelo, (codigo, de, ate)
    for tabela in ("conta", "tipo", "centro", "parceiro", "usuario"):
        modelo = json_da_ferramenta("mestres", path, tabela)
        assert como_json(fx.Mestres(tabela), modelo) == modelo, tabela


def test_a_register_row_carries_the_entry_and_bad_arguments_are_refused(razao):
    path, fx, _ = razao
    e = fx.FazerLancamentoFX(D(2027, 5, 3), D(2027, 5, 3), Decimal("12.34"), "documentado",
                             "1.0201", "1.02", "0201", 3, "NF 77")
    anterior, linha = fx.Razao("parceiro", "3", de=D(2027, 5, 3))
    assert (anterior.historico, anterior.parceiro, anterior.id) == ("SALDO ANTERIOR", 3, None)
    assert (linha.id, linha.valor, linha.saldo - anterior.saldo) == (e.Id, Decimal("12.34"),
                                                                     Decimal("12.34"))
    assert (linha.centro, linha.documento, linha.realizado, linha.id_concorrencia) == (
        "0201", "NF 77", "?", 0)
    for chamada, descricao in [
            (lambda: fx.Saldos(D(2027, 5, 3), "planeta"),
             "Dimensão inválida: 'planeta'; use conta, tipo, centro, parceiro ou global."),
            (lambda: fx.Previsao(D(2027, 5, 3), D(2027, 5, 1)),
             "A data final (01/05/2027) é anterior à inicial (03/05/2027)."),
            (lambda: fx.Previsao(D(2027, 5, 1), D(2027, 5, 3), "ano"),
             "Período inválido: 'ano'; use dia, semana ou mes."),
            (lambda: fx.Razao("parceiro", "três"),
             "O parceiro deve ser informado pelo seu número (Id)."),
            (lambda: fx.Mestres("planeta"),
             "Cadastro inválido: 'planeta'; use conta, tipo, centro, parceiro ou usuario.")]:
        with pytest.raises(FluxoraError) as erro:
            chamada()
        assert (erro.value.numero, erro.value.descricao) == (5, descricao)


def test_the_filtered_reads_and_the_transfers_are_the_tools(razao):
    path, fx, rng = razao
    hoje = D(2027, 3, 20)
    for _ in range(4):
        tipo, centro = rng.choice(["2", "1.01", None]), rng.choice(["01", None])
        situacao = rng.choice(["previsto", "realizado", "vencido", None])
        de = D(2027, 3, 1) + datetime.timedelta(days=rng.randrange(30))
        args = ["--de", de.isoformat(), "--hoje", hoje.isoformat(), "--ordem", "valor"] + \
            (["--tipo", tipo] if tipo else []) + (["--centro", centro] if centro else []) + \
            (["--situacao", situacao] if situacao else [])
        linhas = fx.Razao("global", None, de, tipo=tipo, centro=centro, situacao=situacao,
                          hoje=hoje, ordem="valor")
        modelo = json_da_ferramenta("razao", path, *args)
        assert como_json(linhas, modelo) == modelo, args
        linhas = fx.Saldos(D(2027, 3, 31), "tipo", conta="1.02", situacao=situacao, hoje=hoje)
        modelo = json_da_ferramenta("saldos", path, "--data", "2027-03-31", "--dimensao", "tipo",
                                    "--conta", "1.02", "--hoje", hoje.isoformat(),
                                    *(["--situacao", situacao] if situacao else []))
        assert como_json(linhas, modelo) == modelo, situacao
    linhas = fx.Previsao(D(2027, 3, 1), D(2027, 4, 10), "semana", hoje=hoje, realizado=True)
    modelo = json_da_ferramenta("previsao", path, "--de", "2027-03-01", "--ate", "2027-04-10",
                                "--por", "semana", "--hoje", hoje.isoformat(), "--realizado")
    assert como_json(linhas, modelo) == modelo
    assert all(l.entradas_previstas == 0 and l.saidas_previstas == 0 for l in linhas)
    linhas = fx.Transferencias(D(2027, 3, 1), D(2027, 3, 31))
    modelo = json_da_ferramenta("transferencias", path, "--mes", "2027-03")
    assert linhas and como_json(linhas, modelo) == modelo
