// The pages' script: forms of operations sent to POST /api (the automation contract), the
// library's answers shown as messages, and the cash-flow chart drawn with Chart.js.
"use strict";

(function () {
  const brl = new Intl.NumberFormat("pt-BR", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  const valor = (t) => brl.format(Number(t));
  const data = (t) => (t ? t.slice(0, 10).split("-").reverse().join("/") : "");
  const CHAVE_DO_AVISO = "fluxora-aviso";
  const FORMAS_DE_VALOR =
    "Formas aceitas: 1500, 1500,50, 1.500 (mil e quinhentos), 1.234,56 e -100,00: o ponto só " +
    "separa milhares e a vírgula separa os centavos (até duas casas)";

  // An amount as people type it, by the rule the server applies again ("." only groups
  // thousands, "," separates at most two decimals; nothing is rounded): its sign, whole part and
  // cents as digits, or null when the text fits no accepted form.
  function lerValor(texto) {
    const m = /^([+-]?)(\d{1,3}(?:\.\d{3})+|\d{1,19})(?:,(\d{1,2}))?$/.exec(texto.trim());
    if (!m) return null;
    const inteiros = m[2].replaceAll(".", "").replace(/^0+(?=\d)/, "");
    const centavos = (m[3] || "").padEnd(2, "0");
    const zero = /^0+$/.test(inteiros + centavos);
    return { negativo: m[1] === "-" && !zero, inteiros, centavos };
  }

  // "-1.234,56": the amount as it will be posted.
  function valorParaPessoas(v) {
    const grupos = v.inteiros.replace(/\B(?=(\d{3})+(?!\d))/g, ".");
    return (v.negativo ? "-" : "") + grupos + "," + v.centavos;
  }

  // Under each amount field, what will be posted, or why the text is not an amount.
  function mostrarValorLido(campo) {
    const saida = campo.form.querySelector(`output.valor-lido[data-de="${campo.name}"]`);
    const t = campo.value.trim();
    const v = t === "" ? null : lerValor(t);
    campo.setCustomValidity(t === "" || v ? "" : `Valor inválido: '${t}'. ${FORMAS_DE_VALOR}.`);
    if (!saida) return;
    saida.classList.toggle("invalido", t !== "" && !v);
    saida.textContent =
      t === "" ? "" : v ? `Será gravado: R$ ${valorParaPessoas(v)}` : campo.validationMessage;
  }

  function mostrarAviso(aviso) {
    const area = document.getElementById("avisos");
    if (!area) return;
    area.replaceChildren();
    const caixa = document.createElement("div");
    caixa.className = "aviso " + (aviso.ok ? "sucesso" : "erro");
    caixa.setAttribute("role", "alert");
    const p = document.createElement("p");
    p.className = "descricao";
    p.textContent = aviso.descricao;
    caixa.append(p);
    if (aviso.mensagem) {
      const box = document.createElement("div");
      box.className = "caixa";
      const titulo = document.createElement("strong");
      titulo.textContent = "Mensagem do Fluxora";
      const texto = document.createElement("p");
      texto.className = "texto-da-caixa";
      texto.textContent = aviso.mensagem;
      box.append(titulo, texto);
      caixa.append(box);
    }
    if (aviso.link) {
      const a = document.createElement("a");
      a.href = aviso.link.href;
      a.textContent = aviso.link.texto;
      caixa.append(a);
    }
    area.append(caixa);
    area.scrollIntoView({ block: "nearest" });
  }

  function descreverSucesso(op, r, pedido) {
    const l = r.lancamento;
    switch (op) {
      case "FazerLancamentoFX":
        return {
          descricao: `Lançamento ${l.Id} gravado em ${data(l.Data)}: ${valor(l.Valor)}. Saldo da conta ${l.CodConta}: ${valor(l.SaldoConta)}.`,
          link: { href: "/lancamento?id=" + l.Id, texto: "Abrir o lançamento " + l.Id },
        };
      case "FazerTransferenciaFX":
        return {
          descricao: `Transferência gravada: lançamentos ${r.lancamentos.map((x) => x.Id).join(" e ")}.`,
          link: { href: "/lancamento?id=" + r.lancamentos[0].Id, texto: "Abrir a saída" },
        };
      case "BaixarLancamentoFX":
        return {
          descricao: `Lançamento ${l.Id} baixado: ${l.Realizado === "N" ? "não realizado" : "realizado"}, valor ${valor(l.Valor)}, pago ${valor(l.ValorPago)}.`,
        };
      case "EstornarLancamentoFX":
        return { descricao: `Lançamento ${pedido.IdLancamento} estornado.` };
      case "ExcluirLancamentoFX":
        return { descricao: `Lançamento ${pedido.IdLancamento} excluído.` };
      case "ConciliarLinhaFX":
      case "ConciliarComTarifaFX":
      case "CriarLancamentoDaLinhaFX":
        return { descricao: `Linha ${r.linha.linha} conciliada: lançamentos ${r.linha.lancamentos.join(", ")}.` };
      case "IgnorarLinhaFX":
        return { descricao: `Linha ${r.linha.linha} ignorada.` };
      case "AplicarConciliacaoFX":
        return { descricao: `${r.aplicadas.length} linha(s) baixada(s); ${r.pendentes} pendente(s).` };
    }
    return { descricao: "Operação concluída." };
  }

  async function enviar(form) {
    for (const campo of form.querySelectorAll("input[data-valor]")) {
      mostrarValorLido(campo);
      if (!campo.checkValidity()) {
        mostrarAviso({ ok: false, descricao: campo.validationMessage + " Nada foi enviado." });
        campo.focus();
        return;
      }
    }
    const pedido = { op: form.dataset.op };
    let token = "";
    for (const [nome, v] of new FormData(form)) {
      if (nome === "csrf") token = v;
      else if (v !== "") pedido[nome] = v;
    }
    const botao = form.querySelector("button[type=submit]");
    if (botao) botao.disabled = true;
    try {
      // The amounts go as they were typed: the server reads them again by the same rule.
      const cabecalhos = { "Content-Type": "application/json", "X-Fluxora-Valores": "pt-BR" };
      if (token) cabecalhos["X-CSRF-Token"] = token;
      const resposta = await fetch("/api", {
        method: "POST",
        headers: cabecalhos,
        body: JSON.stringify(pedido),
        credentials: "same-origin",
      });
      let r;
      try {
        r = await resposta.json();
      } catch (e) {
        r = { ok: false, erro: { descricao: `O servidor respondeu ${resposta.status} sem uma resposta legível.` } };
      }
      if (r.ok) {
        const aviso = descreverSucesso(pedido.op, r, pedido);
        aviso.ok = true;
        sessionStorage.setItem(CHAVE_DO_AVISO, JSON.stringify(aviso));
        if (form.dataset.depois) window.location.assign(form.dataset.depois);
        else window.location.reload();
        return;
      }
      const e = r.erro || {};
      const numero = e.numero !== undefined ? ` (erro ${e.numero})` : "";
      mostrarAviso({ ok: false, descricao: (e.descricao || "Pedido recusado.") + numero, mensagem: r.mensagem });
      if (resposta.status === 401) window.setTimeout(() => window.location.assign("/entrar?expirada=1"), 2500);
    } catch (e) {
      mostrarAviso({ ok: false, descricao: "Sem resposta do servidor: " + e.message });
    } finally {
      if (botao) botao.disabled = false;
    }
  }

  function grafico(canvas) {
    if (typeof Chart === "undefined") return;
    const g = JSON.parse(canvas.dataset.fluxo);
    const cores = {
      saldo: "#1f4e79",
      entradaRealizada: "#2e7d32",
      entradaPrevista: "rgba(46, 125, 50, 0.35)",
      saidaRealizada: "#c62828",
      saidaPrevista: "rgba(198, 40, 40, 0.35)",
      vencido: "#ef6c00",
      transferencia: "#6a1b9a",
    };
    const barra = (rotulo, dados, cor) => ({ type: "bar", label: rotulo, data: dados, backgroundColor: cor, stack: "movimento", order: 2 });
    const rotulos = g.rotulos.map((r, i) => (i === g.hoje ? r + " (hoje)" : r));
    const chart = new Chart(canvas, {
      data: {
        labels: rotulos,
        datasets: [
          { type: "line", label: "Saldo", data: g.saldo, borderColor: cores.saldo, backgroundColor: cores.saldo, pointRadius: 1.5, borderWidth: 2, tension: 0, order: 1 },
          barra("Entradas realizadas", g.entradasRealizadas, cores.entradaRealizada),
          barra("Entradas previstas", g.entradasPrevistas, cores.entradaPrevista),
          barra("Saídas realizadas", g.saidasRealizadas, cores.saidaRealizada),
          barra("Saídas previstas", g.saidasPrevistas, cores.saidaPrevista),
          barra("Entradas vencidas", g.entradasVencidas, cores.vencido),
          barra("Saídas vencidas", g.saidasVencidas, cores.vencido),
          { ...barra("Transferências entre contas", g.transferencias, cores.transferencia), stack: "transferencia" },
        ],
      },
      options: {
        responsive: true,
        maintainAspectRatio: false,
        animation: false,
        interaction: { mode: "index", intersect: false },
        scales: {
          x: { stacked: true, ticks: { maxRotation: 0, autoSkipPadding: 12 } },
          y: { stacked: false, ticks: { callback: (v) => "R$ " + brl.format(v) } },
        },
        plugins: {
          legend: { position: "bottom" },
          tooltip: {
            callbacks: {
              label: (c) => `${c.dataset.label}: R$ ${brl.format(c.parsed.y)}`,
              afterBody: (itens) => {
                const n = g.vencidos[itens[0].dataIndex];
                return n ? `${n} previsto(s) vencido(s)` : "";
              },
            },
          },
        },
      },
    });
    canvas.dataset.pontos = String(chart.data.datasets[0].data.length);
    canvas.classList.add("desenhado");
  }

  document.addEventListener("DOMContentLoaded", () => {
    const guardado = sessionStorage.getItem(CHAVE_DO_AVISO);
    if (guardado) {
      sessionStorage.removeItem(CHAVE_DO_AVISO);
      try {
        mostrarAviso(JSON.parse(guardado));
      } catch (e) {
        /* a damaged note is dropped */
      }
    }
    for (const form of document.querySelectorAll("form.operacao")) {
      form.addEventListener("submit", (ev) => {
        ev.preventDefault();
        enviar(form);
      });
    }
    for (const campo of document.querySelectorAll("input[data-valor]")) {
      campo.addEventListener("input", () => mostrarValorLido(campo));
      mostrarValorLido(campo);
    }
    const canvas = document.getElementById("grafico-fluxo");
    if (canvas) grafico(canvas);
  });
})();
