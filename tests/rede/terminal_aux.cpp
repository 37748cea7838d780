// A terminal of a network installation issuing invoices through the server:
//   terminal_aux <host/port:database> <emitter> <count>
// The password comes from VEKOFFLINE_SENHA_BANCO. Prints "PRONTO", waits for
// one line (so that terminals start together), then for each invoice claims
// the lowest free number with the program's claim and stores the invoice
// whole (header, one item, three party copies) together with the marking of
// its number as used, in one transaction. Prints "<number>" per invoice.
// Exit 0 when done (fewer invoices when the numbers ran out), 1 on an error.
#include "core/SenhaBanco.h"
#include "invoices/ReservaNumero.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QCoreApplication>
#include <QUuid>

#include <cstdio>
#include <iostream>
#include <string>

using namespace vek;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "uso: terminal_aux <host/porta:banco> <emitente> <quantidade>\n");
        return 2;
    }
    try {
        db::ParametrosConexao p;
        p.banco = QString::fromLocal8Bit(argv[1]);
        p.senha = senhaAdministradorBanco();
        auto conexao = db::Conexao::abre(p);
        const QString emitente = QString::fromLocal8Bit(argv[2]);
        std::puts("PRONTO");
        std::fflush(stdout);
        std::string linha;
        std::getline(std::cin, linha);
        for (int i = std::atoi(argv[3]); i > 0; --i) {
            const auto r = sequencia::reservaNumero(*conexao, emitente, sequencia::sorteiaToken());
            if (!r.valido())
                break;
            const QString sq = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            auto t = conexao->iniciaTransacao();
            {
                db::Consulta q(*t, QStringLiteral(
                    "INSERT INTO NOTA_FISCAL (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, COD_CFOP, "
                    "COD_STATUS, DATA_EMISSAO, DATA_SAIDA_ENTRADA, DESC_CFOP, DESC_TIPO_REQUERENTE, NATUREZA_OPER, "
                    "TIPO_NOTA, TRANSP_TIPO, VLR_TOTAL_VEK, VERSAO) VALUES (:SQ, :NUM, :SERIE, :EMIT, 5101, 2, "
                    "CURRENT_DATE, CURRENT_DATE, 'VENDA', 'PESSOA JURÍDICA INSCRITA EM VELMORA', 'VENDA', 'SAÍDA', "
                    "'PRÓPRIO', 10, '1.04.01')"));
                q.define(QStringLiteral("SQ"), sq).define(QStringLiteral("NUM"), r.numero)
                    .define(QStringLiteral("SERIE"), r.serie).define(QStringLiteral("EMIT"), emitente);
                q.executa();
            }
            {
                db::Consulta q(*t, QStringLiteral(
                    "INSERT INTO NF_ITENS_NOTA (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, ITEM_NOTA, COD_GRUPO, "
                    "DESC_ITEM, COD_ORIGEM, SIGLA_UND, QUANTIDADE_ITEM, VLR_UNIT_ITEM, VLR_TOTAL_ITEM, COD_CST) "
                    "VALUES (:SQ, :NUM, :SERIE, 1, 1, 'PRODUTO', 0, 'UN', 1, 10, 10, 41)"));
                q.define(QStringLiteral("SQ"), sq).define(QStringLiteral("NUM"), r.numero)
                    .define(QStringLiteral("SERIE"), r.serie);
                q.executa();
            }
            for (const auto &[tabela, coluna] : {std::pair{"NF_REMETENTE", "DESC_REMETENTE"},
                                                 std::pair{"NF_DESTINATARIO", "DESC_DESTINATARIO"},
                                                 std::pair{"NF_TRANSPORTADOR", "DESC_TRANSPORTADOR"}}) {
                db::Consulta q(*t, QStringLiteral("INSERT INTO %1 (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, %2, "
                                                  "CPF_CNPJ, COD_EMITENTE) VALUES (:SQ, :NUM, :SERIE, 'PARTE', "
                                                  "'11444777000161', :EMIT)")
                                       .arg(QLatin1String(tabela), QLatin1String(coluna)));
                q.define(QStringLiteral("SQ"), sq).define(QStringLiteral("NUM"), r.numero)
                    .define(QStringLiteral("SERIE"), r.serie).define(QStringLiteral("EMIT"), emitente);
                q.executa();
            }
            {
                // The number becomes used only with the invoice, and only the
                // row this terminal's claim holds.
                db::Consulta q(*t, QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE COD_EMITENTE = :EMIT "
                                                  "AND NUMERO_NOTA = :NUM AND SERIE_NOTA = :SERIE AND COD_STATUS = :TOKEN"));
                q.define(QStringLiteral("EMIT"), emitente).define(QStringLiteral("NUM"), r.numero)
                    .define(QStringLiteral("SERIE"), r.serie).define(QStringLiteral("TOKEN"), r.token);
                q.executa();
                if (q.linhasAfetadas() != 1)
                    throw std::runtime_error("o número reservado não estava mais com este terminal");
            }
            t->commit();
            std::printf("%s\n", qPrintable(r.numero));
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
