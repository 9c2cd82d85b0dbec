#!/usr/bin/env python3
"""The web face in a real browser: headless Chromium driven by Selenium against `fluxora servir`.

One server and one browser for the whole run, logged in once; a second workstation works through
POST /api from this script, with a session of its own. With FLUXORA_CAPTURAS=DIR the screenshots
of the dashboard and of the register are written to DIR (the ones in docs/ come from here).

Usage: test_navegador.py --fluxora PATH/fluxora
"""
import http.cookiejar
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
from datetime import date, timedelta

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import Select, WebDriverWait

FLUXORA = None
ESPERA = 60  # seconds: the machine may be busy with the rest of the suite
SENHAS = {"maria": "senha-da-maria-no-navegador", "joao": "senha-do-joao-no-navegador"}
HOJE = date.today()


def dia(deslocamento):
    return (HOJE + timedelta(days=deslocamento)).isoformat()


def real(texto):
    """'-1.234,56' as a number of cents."""
    return round(float(texto.replace(".", "").replace(",", ".")) * 100)


def chromium():
    for nome in ("chromium", "chromium-browser", "google-chrome"):
        for pasta in os.environ.get("PATH", "").split(os.pathsep):
            caminho = os.path.join(pasta, nome)
            if os.access(caminho, os.X_OK):
                return caminho
    raise RuntimeError("Chromium não encontrado no PATH")


class Estacao:
    """Another workstation: a session of its own through the HTTP interface, as a script has it."""

    def __init__(self, base, usuario):
        self.base = base
        self.jar = http.cookiejar.CookieJar()
        self.abrir = urllib.request.build_opener(
            urllib.request.HTTPCookieProcessor(self.jar), SemRedirecionar()
        ).open
        form = self.abrir(base + "/entrar").read().decode()
        token = re.search(r'name="csrf" value="([0-9a-f]+)"', form).group(1)
        corpo = urllib.parse.urlencode({"usuario": usuario, "senha": SENHAS[usuario], "csrf": token})
        try:
            self.abrir(base + "/entrar", corpo.encode())
        except urllib.error.HTTPError as e:
            assert e.code == 303, e.code
        pagina = self.abrir(base + "/").read().decode()
        self.token = re.search(r'<meta name="csrf-token" content="([0-9a-f]+)">', pagina).group(1)

    def api(self, pedido):
        req = urllib.request.Request(
            self.base + "/api", json.dumps(pedido).encode(), {"X-CSRF-Token": self.token}
        )
        return json.loads(self.abrir(req).read())

    def lancar(self, data, valor, historico, conta="1.0101", tipo="1.01"):
        r = self.api({"op": "FazerLancamentoFX", "DataPrevisao": data, "DataReferencia": data,
                      "Valor": valor, "Historico": historico, "CodConta": conta, "CodRecDesp": tipo})
        assert r["ok"], r
        return r["lancamento"]


class SemRedirecionar(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def setUpModule():
    global SERVIDOR, BASE, PASTA, BANCO
    PASTA = tempfile.mkdtemp(prefix="fluxora-navegador-")
    BANCO = os.path.join(PASTA, "razao.db")
    subprocess.run([FLUXORA, "init", BANCO, "--exemplo"], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, FLUXORA_SENHA="senha-do-admin-no-navegador"))
    for login, nome in (("maria", "MARIA SILVA"), ("joao", "JOÃO SOUZA")):
        subprocess.run([FLUXORA, "usuario", BANCO, login, nome], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, FLUXORA_SENHA=SENHAS[login]))
    with open(os.path.join(PASTA, "acessos.log"), "w") as log:
        SERVIDOR = subprocess.Popen([FLUXORA, "servir", BANCO, "--porta", "0"],
                                    stdout=subprocess.PIPE, stderr=log, text=True)
    linha = SERVIDOR.stdout.readline()
    BASE = re.search(r"(http://127\.0\.0\.1:\d+)/", linha).group(1)


def tearDownModule():
    SERVIDOR.terminate()  # SIGTERM: the server finishes what is in flight and says so
    saida, _ = SERVIDOR.communicate(timeout=60)
    assert SERVIDOR.returncode == 0, SERVIDOR.returncode
    assert "Servidor encerrado." in saida, saida
    with open(os.path.join(PASTA, "acessos.log")) as f:
        log = f.read()
    for senha in SENHAS.values():
        assert senha not in log, "a senha apareceu no registro de acessos"


def navegador(idioma):
    """A headless Chromium whose locale and accepted languages are `idioma`."""
    opcoes = webdriver.ChromeOptions()
    opcoes.binary_location = os.environ.get("FLUXORA_CHROMIUM") or chromium()
    for a in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update",
              "--disable-sync", "--window-size=1280,1000", "--lang=" + idioma,
              "--user-data-dir=" + tempfile.mkdtemp(prefix="chromium-", dir=PASTA)):
        opcoes.add_argument(a)
    opcoes.add_experimental_option("prefs", {"intl.accept_languages": idioma})
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        opcoes.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    opcoes.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = os.environ.get("FLUXORA_CHROMEDRIVER") or "/usr/bin/chromedriver"
    b = webdriver.Chrome(service=Service(driver), options=opcoes)
    b.set_page_load_timeout(ESPERA)
    return b


def lancamentos():
    with sqlite3.connect(BANCO) as c:
        return c.execute("SELECT count(*) FROM Lancamentos").fetchone()[0]


class Paginas(unittest.TestCase):
    """What the scenarios do in a page."""

    # ---- helpers --------------------------------------------------------------------------

    def ir(self, caminho):
        self.b.get(BASE + caminho)

    def esperar(self, condicao):
        return WebDriverWait(self.b, ESPERA).until(condicao)

    def aviso(self, classe):
        return self.esperar(EC.visibility_of_element_located((By.CSS_SELECTOR, "#avisos .aviso." + classe)))

    def preencher(self, form, campos):
        for nome, valor in campos.items():
            el = form.find_element(By.NAME, nome)
            if el.tag_name == "select":
                Select(el).select_by_value(valor)
            elif el.get_attribute("type") == "date":
                self.b.execute_script("arguments[0].value = arguments[1]", el, valor)
            else:
                el.clear()
                el.send_keys(valor)

    def enviar(self, form_id, campos):
        form = self.b.find_element(By.ID, form_id)
        self.preencher(form, campos)
        # The message of the form's answer is the next one: one left from before would be taken
        # for it, and then go with the page that reloads.
        self.b.execute_script("document.getElementById('avisos').replaceChildren()")
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()

    def linha_do_razao(self, id_):
        return self.b.find_element(By.CSS_SELECTOR, f'#razao tr[data-id="{id_}"]')

    def saldos_do_banco(self, conta):
        """(Id, running balance in cents) of the account's rows, worked out from the rows alone."""
        with sqlite3.connect(BANCO) as c:
            linhas = c.execute("SELECT Id, CodConta, Valor, Realizado FROM Lancamentos ORDER BY DataId").fetchall()
        saldo, r = 0, []
        for id_, codigo, valor, realizado in linhas:
            if not codigo.upper().startswith(conta.upper()):
                continue
            if realizado != "N":
                saldo += valor
            r.append((id_, saldo))
        return r

    def conferir_razao(self, conta):
        self.ir("/razao?dimensao=conta&codigo=" + conta)
        for id_, saldo in self.saldos_do_banco(conta):
            celula = self.linha_do_razao(id_).find_element(By.CSS_SELECTOR, "td.saldo").text
            self.assertEqual(real(celula), saldo, f"saldo do lançamento {id_}")

    def capturar(self, nome):
        pasta = os.environ.get("FLUXORA_CAPTURAS")
        if pasta:
            self.b.save_screenshot(os.path.join(pasta, nome))

    def entrar(self, usuario):
        self.ir("/entrar")
        form = self.b.find_element(By.CSS_SELECTOR, "form.entrar")
        self.preencher(form, {"usuario": usuario, "senha": SENHAS[usuario]})
        form.submit()
        self.esperar(EC.title_contains("Painel"))


class EmIngles(Paginas):
    """A browser whose locale is English, where a number field would read "1500,50" as 150050:
    the amounts are texts read the Brazilian way, in the page and again by the server."""

    @classmethod
    def setUpClass(cls):
        cls.b = navegador("en-US")

    @classmethod
    def tearDownClass(cls):
        cls.b.quit()

    def test_valores_digitados_como_no_brasil(self):
        self.entrar("joao")
        self.ir("/lancar")
        form = self.b.find_element(By.ID, "form-lancamento")
        campo = form.find_element(By.NAME, "Valor")
        self.assertEqual(campo.get_attribute("type"), "text")
        lido = form.find_element(By.CSS_SELECTOR, 'output.valor-lido[data-de="Valor"]')
        for digitado, gravado in (("1500,50", "1.500,50"), ("1.500,50", "1.500,50"),
                                  ("1500", "1.500,00"), ("-1.234,5", "-1.234,50")):
            self.preencher(form, {"Valor": digitado})
            self.assertEqual(lido.text, "Será gravado: R$ " + gravado, digitado)
        antes = lancamentos()
        self.preencher(form, {"Historico": "Venda em inglês", "CodConta": "1.0202", "CodRecDesp": "1.01"})
        for recusado in ("1500.50", "1,005", "1.5"):
            self.preencher(form, {"Valor": recusado})
            self.assertIn("Valor inválido", lido.text)
            self.assertIn("Formas aceitas: 1500, 1500,50, 1.500 (mil e quinhentos)", lido.text)
            form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
            self.assertEqual(lancamentos(), antes, recusado)
        self.preencher(form, {"Valor": "1500,50"})
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        texto = self.aviso("sucesso").text
        id_ = re.search(r"Lançamento (\d+) gravado", texto).group(1)
        self.assertIn(": 1.500,50.", texto)
        with sqlite3.connect(BANCO) as c:
            (valor,) = c.execute("SELECT Valor FROM Lancamentos WHERE Id = ?", (id_,)).fetchone()
        self.assertEqual(valor, 150050)


class NoNavegador(Paginas):
    """The scenarios in order, on one browser logged in once as maria."""

    @classmethod
    def setUpClass(cls):
        cls.b = navegador("pt-BR")
        cls.joao = None

    @classmethod
    def tearDownClass(cls):
        cls.b.quit()

    # ---- scenarios ------------------------------------------------------------------------

    def test_1_senha_errada_recusada_depois_entra(self):
        self.ir("/")
        self.esperar(EC.url_contains("/entrar"))
        form = self.b.find_element(By.CSS_SELECTOR, "form.entrar")
        self.preencher(form, {"usuario": "maria", "senha": "senha-errada"})
        form.submit()
        self.assertIn("Informação de senha ou usuário incorreta.", self.aviso("erro").text)
        self.assertIn("/entrar", self.b.current_url)
        self.assertIsNone(self.b.get_cookie("fluxora_sessao"))
        form = self.b.find_element(By.CSS_SELECTOR, "form.entrar")
        self.preencher(form, {"usuario": "maria", "senha": SENHAS["maria"]})
        form.submit()
        self.esperar(EC.title_contains("Painel"))
        self.assertEqual(self.b.current_url, BASE + "/")
        cookie = self.b.get_cookie("fluxora_sessao")
        self.assertTrue(cookie["httpOnly"])
        self.assertEqual(cookie["sameSite"], "Strict")
        self.assertEqual(self.b.execute_script("return document.cookie"), "")

    def test_2_lancamento_aparece_no_razao_com_o_saldo(self):
        self.ir("/lancar")
        self.enviar("form-lancamento", {"Valor": "1.500,00", "Historico": "Venda à vista",
                                        "CodConta": "1.0101", "CodRecDesp": "1.01"})
        texto = self.aviso("sucesso").text
        id_ = re.search(r"Lançamento (\d+) gravado", texto).group(1)
        self.assertIn("Saldo da conta 1.0101: 1.500,00", texto)
        self.enviar("form-lancamento", {"Valor": "-300,00", "Historico": "Aluguel",
                                        "CodConta": "1.0101", "CodRecDesp": "2", "DataPrevisao": dia(3)})
        segundo = re.search(r"Lançamento (\d+) gravado", self.aviso("sucesso").text).group(1)
        self.ir("/razao?dimensao=conta&codigo=1.01")
        linha = self.linha_do_razao(id_)
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.historico").text, "VENDA À VISTA")
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.valor").text, "1.500,00")
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.saldo").text, "1.500,00")
        self.assertEqual(self.linha_do_razao(segundo).find_element(By.CSS_SELECTOR, "td.saldo").text, "1.200,00")
        self.conferir_razao("1.01")
        type(self).entrada = id_

    def test_3_baixa_parcial_move_os_saldos(self):
        id_ = type(self).entrada
        self.ir("/lancamento?id=" + id_)
        self.enviar("form-baixa", {"TipoBaixa": "2", "ValorBaixado": "600,00", "DataRealizacao": dia(0)})
        self.assertIn(f"Lançamento {id_} baixado: realizado, valor 600,00", self.aviso("sucesso").text)
        self.assertEqual(self.b.find_element(By.ID, "valor").text, "600,00")
        self.assertIn("realizado", self.b.find_element(By.CSS_SELECTOR, "#ficha .situacao").text)
        self.ir("/razao?dimensao=conta&codigo=1.01")
        linha = self.linha_do_razao(id_)
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.saldo").text, "600,00")
        self.assertEqual(linha.find_element(By.CSS_SELECTOR, "td.situacao").text, "realizado")
        self.conferir_razao("1.01")
        self.conferir_razao("1")

    def test_4_painel_desenha_o_grafico(self):
        # A month of the other workstation's work makes a picture worth looking at.
        joao = type(self).joao = Estacao(BASE, "joao")
        for d, valor, hist, conta, tipo in (
            (-20, "4200.00", "Recebimento cliente A", "1.0201", "1.01"),
            (-12, "-1350.00", "Fornecedor B", "1.0201", "2"),
            (-6, "-480.00", "Energia e telefone", "1.0101", "2"),
            (-3, "750.00", "Recebimento atrasado", "1.0202", "1.01"),
            (8, "3100.00", "Recebimento cliente C", "1.0201", "1.01"),
            (15, "-2200.00", "Folha de pagamento", "1.0201", "2"),
            (31, "-900.00", "Impostos", "1.0202", "2"),
            (45, "5200.00", "Contrato anual", "1.0201", "1.01"),
            (60, "-2200.00", "Folha de pagamento", "1.0201", "2"),
            (75, "-1100.00", "Aluguel trimestral", "1.0101", "2"),
        ):
            lanc = joao.lancar(dia(d), valor, hist, conta, tipo)
            if d in (-20, -12):
                r = joao.api({"op": "BaixarLancamentoFX", "TipoBaixa": 1, "IdLancamento": lanc["Id"],
                              "IdConcorrencia": lanc["IdConcorrencia"], "ValorBaixado": lanc["Valor"],
                              "DataRealizacao": dia(d)})
                self.assertTrue(r["ok"], r)
        # Money moved between two of the company's accounts is neither in nor out: a series apart.
        r = joao.api({"op": "FazerTransferenciaFX", "CodContaOrigem": "1.0201", "CodContaDestino": "2.01",
                      "Valor": "500.00", "DataDaTransferencia": dia(5), "HistoricoSaida": "Aplicação",
                      "HistoricoEntrada": "Aplicação"})
        self.assertTrue(r["ok"], r)
        self.ir("/")
        canvas = self.esperar(EC.presence_of_element_located((By.CSS_SELECTOR, "#grafico-fluxo.desenhado")))
        self.assertEqual(canvas.get_attribute("data-pontos"), "121")
        pontos = self.b.execute_script(
            "const c = Chart.getChart(arguments[0]);"
            "return c.data.datasets.map(d => [d.label, c.getDatasetMeta(c.data.datasets.indexOf(d)).data.length,"
            " d.data.filter(v => v !== 0).length]);", canvas)
        por_serie = {rotulo: (n, nao_zero) for rotulo, n, nao_zero in pontos}
        self.assertEqual(por_serie["Saldo"][0], 121)
        self.assertGreater(por_serie["Saldo"][1], 0)
        for serie in ("Entradas realizadas", "Saídas realizadas", "Entradas previstas", "Saídas previstas",
                      "Entradas vencidas", "Saídas vencidas"):
            self.assertGreater(por_serie[serie][1], 0, serie)
        self.assertEqual(por_serie["Transferências entre contas"][1], 1)
        # What is overdue is drawn apart, inflows and outflows each, in the overdue colour, on
        # its own day, and stays out of what is still forecast.
        vencidas = self.b.execute_script(
            "const c = Chart.getChart(arguments[0]); const s = (r) => c.data.datasets.find(d => d.label === r);"
            "const i = c.data.labels.findIndex(l => l.startsWith(arguments[1]));"
            "return [s('Entradas vencidas').data[i], s('Saídas vencidas').data[i], s('Entradas previstas').data[i],"
            " s('Entradas vencidas').backgroundColor, s('Saídas vencidas').backgroundColor];",
            canvas, date.fromisoformat(dia(-3)).strftime("%d/%m"))
        self.assertEqual(vencidas, [750, 0, 0, "#ef6c00", "#ef6c00"])
        self.assertEqual(self.b.find_element(By.ID, "vencidos").text, "2")
        self.assertEqual(self.b.find_element(By.ID, "entradas-vencidas").text, "750,00")
        self.assertEqual(self.b.find_element(By.ID, "saidas-vencidas").text, "-480,00")
        # The saldo card and the tree agree with the ledger's rows.
        with sqlite3.connect(BANCO) as c:
            (global_,) = c.execute("SELECT coalesce(sum(Valor), 0) FROM Lancamentos WHERE Realizado <> 'N' "
                                   "AND Data <= ?", (dia(0),)).fetchone()
        self.assertEqual(real(self.b.find_element(By.ID, "saldo-global").text), global_)
        # Refused logins and the like are answers, not faults: what must not appear is a script
        # error or a blocked resource (a policy violation).
        erros = [e for e in self.b.get_log("browser")
                 if e["level"] == "SEVERE" and e.get("source") != "network"]
        self.assertEqual(erros, [], "o navegador registrou erros (CSP, script)")
        self.capturar("painel.png")
        self.b.set_window_size(390, 844)
        self.ir("/")
        self.esperar(EC.presence_of_element_located((By.CSS_SELECTOR, "#grafico-fluxo.desenhado")))
        self.capturar("painel-celular.png")
        self.b.set_window_size(1280, 1000)
        self.ir("/razao?dimensao=conta&codigo=1")
        self.capturar("razao.png")

    def test_5_script_no_historico_aparece_como_texto(self):
        self.ir("/lancar")
        self.enviar("form-lancamento", {"Valor": "1,00", "Historico": '<script>document.title="x"</script>',
                                        "CodConta": "1.0102", "CodRecDesp": "1.01"})
        id_ = re.search(r"Lançamento (\d+) gravado", self.aviso("sucesso").text).group(1)
        for caminho in ("/lancamento?id=" + id_, "/razao?dimensao=conta&codigo=1.0102"):
            self.ir(caminho)
            historico = self.b.find_element(By.CSS_SELECTOR, "#ficha .historico, #razao tr[data-id] td.historico")
            self.assertEqual(historico.text, '<SCRIPT>DOCUMENT.TITLE="X"</SCRIPT>')
            self.assertNotEqual(self.b.title, "x")
            self.assertEqual(self.b.find_elements(By.CSS_SELECTOR, "main script"), [])

    def test_6_formulario_sem_token_recusado(self):
        antes = lancamentos()
        self.ir("/lancar")
        self.b.execute_script("document.querySelector('#form-lancamento input[name=csrf]').remove()")
        self.enviar("form-lancamento", {"Valor": "9,99", "Historico": "Sem token",
                                        "CodConta": "1.0101", "CodRecDesp": "1.01"})
        self.assertIn("token de segurança", self.aviso("erro").text)
        self.assertEqual(lancamentos(), antes)
        # The logout form too: without its token nothing happens and the session stays.
        self.b.execute_script("document.querySelector('form.sair input[name=csrf]').remove()")
        self.b.find_element(By.CSS_SELECTOR, "form.sair button").click()
        self.esperar(EC.title_contains("Pedido recusado"))
        self.assertIn("token de segurança", self.b.find_element(By.CSS_SELECTOR, ".aviso").text)
        self.ir("/razao")
        self.assertIn("Razão", self.b.title)

    def test_6b_a_caixa_de_mensagem_da_biblioteca_aparece_na_pagina(self):
        self.ir("/lancar")  # the account is still usable when the form is shown
        with sqlite3.connect(BANCO) as c:
            c.execute("UPDATE Contas SET Inativa = 1 WHERE Codigo = '2.01'")
        try:
            self.enviar("form-lancamento", {"Valor": "10,00", "Historico": "Conta desativada",
                                            "CodConta": "2.01", "CodRecDesp": "1.01"})
            aviso = self.aviso("erro")
            self.assertIn("Erro definido pelo aplicativo ou pelo objeto.", aviso.text)
            caixa = aviso.find_element(By.CSS_SELECTOR, ".caixa .texto-da-caixa").text
            self.assertEqual(caixa, "Não foi possível incluir o lançamento.\nPossível causa: a conta, "
                             "receita/despesa, centro de custo/lucro ou cliente/fornecedor foi desativado.")
        finally:
            with sqlite3.connect(BANCO) as c:
                c.execute("UPDATE Contas SET Inativa = 0 WHERE Codigo = '2.01'")

    def test_7_segunda_sessao_recebe_a_mensagem_de_concorrencia(self):
        joao = type(self).joao or Estacao(BASE, "joao")
        lanc = joao.lancar(dia(20), "-750.00", "Fornecedor D", "1.0202", "2")
        self.ir(f"/lancamento?id={lanc['Id']}")  # maria sees it as it is now
        r = joao.api({"op": "BaixarLancamentoFX", "TipoBaixa": 2, "IdLancamento": lanc["Id"],
                      "IdConcorrencia": lanc["IdConcorrencia"], "ValorBaixado": "-500.00",
                      "DataRealizacao": dia(0)})
        self.assertTrue(r["ok"], r)
        self.enviar("form-baixa", {"TipoBaixa": "1"})
        self.assertIn("O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. "
                      "A baixa não se realizou.", self.aviso("erro").text)
        with sqlite3.connect(BANCO) as c:
            valor, realizado = c.execute("SELECT Valor, Realizado FROM Lancamentos WHERE Id = ?",
                                         (lanc["Id"],)).fetchone()
        self.assertEqual((valor, realizado), (-50000, "S"))  # joao's settlement, not overwritten
        self.ir(f"/lancamento?id={lanc['Id']}")
        quem = [c.text for c in self.b.find_elements(By.CSS_SELECTOR, "#historicos td.quem")]
        self.assertEqual(quem, ["JOÃO SOUZA", "JOÃO SOUZA"])

    def test_8_transferencia_estorno_e_exclusao_pelos_formularios(self):
        self.ir("/lancar")
        self.enviar("form-transferencia", {"Valor": "250,00", "CodContaOrigem": "1.0201",
                                           "CodContaDestino": "2.01", "HistoricoSaida": "Aplicação",
                                           "HistoricoEntrada": "Aplicação"})
        saida, entrada = re.search(r"Transferência gravada: lançamentos (\d+) e (\d+)\.",
                                   self.aviso("sucesso").text).groups()
        self.ir("/lancamento?id=" + saida)
        self.enviar("form-estorno", {"HistoricoDoEstorno": "Aplicação desfeita"})
        self.assertIn(f"Lançamento {saida} estornado.", self.aviso("sucesso").text)
        self.assertIn("estornado", self.b.find_element(By.CSS_SELECTOR, "#ficha .situacao").text)
        lanc = (type(self).joao or Estacao(BASE, "joao")).lancar(dia(5), "-42.00", "Excluir depois", "1.0101", "2")
        self.ir(f"/lancamento?id={lanc['Id']}")
        form = self.b.find_element(By.ID, "form-exclusao")
        form.find_element(By.CSS_SELECTOR, "input[type=checkbox]").click()
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        self.esperar(EC.url_contains("/razao"))
        self.assertIn(f"Lançamento {lanc['Id']} excluído.", self.aviso("sucesso").text)
        self.assertEqual(self.b.find_elements(By.CSS_SELECTOR, f'#razao tr[data-id="{lanc["Id"]}"]'), [])
        self.conferir_razao("1")

    def test_9_sair_encerra_a_sessao(self):
        antiga = self.b.get_cookie("fluxora_sessao")["value"]
        self.ir("/")
        self.b.find_element(By.CSS_SELECTOR, "form.sair button").click()
        self.esperar(EC.url_contains("/entrar?saiu=1"))
        self.assertIn("Você saiu", self.aviso("info").text)
        self.ir("/razao")
        self.esperar(EC.url_contains("/entrar"))
        self.b.add_cookie({"name": "fluxora_sessao", "value": antiga, "path": "/"})
        self.ir("/razao")
        self.esperar(EC.url_contains("/entrar"))


if __name__ == "__main__":
    argumentos = sys.argv[1:]
    if len(argumentos) >= 2 and argumentos[0] == "--fluxora":
        FLUXORA = os.path.abspath(argumentos[1])
        argumentos = argumentos[2:]
    if not FLUXORA:
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0], "-v"] + argumentos)
