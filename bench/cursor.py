"""The Python side of fluxora_bench's `cursor` group: reads the host's query of LINHAS rows
through a Recordset or a Cursor and checks them; the bench measures its time and peak memory.

    cursor.py recordset|cursor BANCO LOGIN SENHA LINHAS
"""
import sys

import fluxora

modo, banco, login, senha, n = sys.argv[1:6]
n = int(n)
fx = fluxora.Fluxora()
fx.InicializarFX(banco, login, senha)
sql = (f"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {n}) "
       "SELECT i, i * 2 AS dobro FROM n")
linhas = soma = 0
for _, dobro in fx.AbrirRecordsetFX(sql) if modo == "recordset" else fx.AbrirCursorFX(sql):
    linhas += 1
    soma += dobro
sys.exit(0 if (linhas, soma) == (n, n * (n + 1)) else 1)
