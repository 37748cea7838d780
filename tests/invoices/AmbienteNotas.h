#pragma once
// A program with its main data module and every invoice store on a fresh
// database (sequence, invoices, items, party copies, whole invoice), one
// emitter made current, for the tests of the invoice stores.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "RelogioFixo.h"
#include "core/URXFWUtils.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKobjNotaFiscal.h"
#include "core/VEKobjRemetDestinTransp.h"
#include "invoices/VEKDatamoduleEmissaoNota.h"
#include "invoices/VEKdmDestinatario.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmRemetente.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "invoices/VEKdmTransportador.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/text/Win1252.h"
#include <optional>

namespace testes {

inline const QDateTime kAgora(QDate(2023, 9, 4), QTime(10, 30));

// The program's invoice stores on its main data module, installed as the
// process's instances: what a program holds, whatever database it runs on
// (a test's fresh one, or another test's, as a second terminal).
struct ModulosNotas {
    TdmPrincipal dm;
    vek::dataset::ConjuntoDados cdsStatus{QStringLiteral("cdsStatus")};
    TdmSequenciaNumerica seq{&dm};
    TdmItensNota itens{&dm};
    TdmNotaFiscal nf{&dm, &cdsStatus};
    TdmRemetente rem{&dm};
    TdmDestinatario dest{&dm};
    TdmTransportador transp{&dm};
    TdmEmissaoNota emissao{&dm};
    // The current emitter (set by the owner, with dm.SetCodEmitenteAtual).
    QString emi;

    ModulosNotas()
    {
        defineDmPrincipal(&dm);
        defineDmSequenciaNumerica(&seq);
        defineDmItensNota(&itens);
        defineDmNotaFiscal(&nf);
        defineDmRemetente(&rem);
        defineDmDestinatario(&dest);
        defineDmTransportador(&transp);
        defineDmEmissaoNota(&emissao);
        seq.DefineEspera([](int) {});
        ligaSequenciaNumerica(seq, nf);
        cdsStatus.defineProvedor(dm.Provedor());
        cdsStatus.defineSql(QStringLiteral("SELECT * FROM STATUS A ORDER BY A.DESC_STATUS"));
    }
    ~ModulosNotas()
    {
        defineDmEmissaoNota(nullptr);
        defineDmTransportador(nullptr);
        defineDmDestinatario(nullptr);
        defineDmRemetente(nullptr);
        defineDmNotaFiscal(nullptr);
        defineDmItensNota(nullptr);
        defineDmSequenciaNumerica(nullptr);
        defineDmPrincipal(nullptr);
    }
    ModulosNotas(const ModulosNotas &) = delete;
    ModulosNotas &operator=(const ModulosNotas &) = delete;

    vek::dataset::ConjuntoDados &cds() { return nf.cdsNotaFiscal; }
    vek::dataset::ConjuntoDados &cdsItens() { return itens.cdsItens_Nota; }
};

// What comes before the program: the clock, a fresh program folder, the
// fixture's attachment and the scripted dialogs.
struct ProgramaNotas {
    RelogioFixo relogio{kAgora};
    ProgramaTeste p;
    // The fixture's own attachment; reset() it where a test needs the
    // program to be alone on the database.
    std::optional<DadosTeste> d{std::in_place, p};
    vek::dialogs::DialogosRoteirizados roteiro;
};

struct AmbienteNotas : ProgramaNotas, ModulosNotas {
    QString outro;

    AmbienteNotas()
    {
        emi = d->emitente();
        outro = d->emitente({.nome = QStringLiteral("OUTRO EMITENTE")});
        dm.SetCodEmitenteAtual(emi);
    }

    // DDL (triggers and exceptions of a test) through the fixture's
    // attachment, committed.
    void ddl(const QString &sql)
    {
        auto t = d->conexao().iniciaTransacao();
        d->conexao().executaDireto(sql, *t);
        t->commit();
    }
    // A trigger that refuses the statement when `condicao` holds (on NEW or
    // OLD of `tabela`), through the exception E_FALHA_TESTE.
    void falhaQuando(const QString &tabela, const QString &momento, const QString &condicao)
    {
        static int n = 0;
        if (valor(QStringLiteral("SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_FALHA_TESTE'"))
                .inteiro()
            == 0)
            ddl(QStringLiteral("CREATE EXCEPTION E_FALHA_TESTE 'falha provocada pelo teste'"));
        ++n;
        ddl(QStringLiteral("CREATE TRIGGER TG_FALHA_TESTE_%1 FOR %2 %3 AS BEGIN IF (%4) THEN EXCEPTION E_FALHA_TESTE; END")
                .arg(n)
                .arg(tabela, momento, condicao));
    }

    QString log() const { return vek::text::deWin1252(p.leArquivo(QStringLiteral("VEKOffline.log"))); }
    qint64 conta(const QString &tabela, const QString &condicao = QString()) { return d->conta(tabela, condicao); }
    vek::db::Valor valor(const QString &sql, const DadosTeste::Parametros &ps = {}) { return d->valor(sql, ps); }
    // Any column of the key's header.
    vek::db::Valor cabecalho(const QString &sq, const QString &coluna)
    {
        return d->valor(QStringLiteral("SELECT %1 FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ").arg(coluna), {{"SQ", sq}});
    }
    // The stored checksum of every row the statement selects holds.
    bool crcValido(const QString &sql, const DadosTeste::Parametros &ps)
    {
        auto t = d->conexao().iniciaTransacao();
        vek::db::Consulta q(*t, sql);
        for (auto it = ps.cbegin(); it != ps.cend(); ++it)
            q.define(it.key(), it.value());
        q.executa();
        bool algum = false;
        while (q.proxima()) {
            algum = true;
            if (!TURXUtils::ValidaURXCRC(TURXLinha::daConsulta(q)))
                return false;
        }
        return algum;
    }
    bool mostrou(const QString &texto) const
    {
        for (const auto &m : roteiro.mostradas())
            if (m.texto == texto)
                return true;
        return false;
    }
};

// A party with every copied field filled.
inline TRemetDestinTransp parteCompleta(const QString &nome, const QString &emitente)
{
    TRemetDestinTransp p;
    p.setDescRemetDestinTransp(nome);
    p.setCpfCnpj(QStringLiteral("11444777000161"));
    p.setInscEstadual(QStringLiteral("123456789"));
    p.setTipoLogradouro(QStringLiteral("RUA"));
    p.setLogradouro(QStringLiteral("DAS FLORES"));
    p.setNumero(10);
    p.setCodTipoComplemento1(QStringLiteral("01"));
    p.setDescComplemento1(QStringLiteral("SALA 2"));
    p.setBairro(QStringLiteral("CENTRO"));
    p.setDistrito(QStringLiteral("SEDE"));
    p.setCep(QStringLiteral("12345678"));
    p.setCodMunicipio(46);
    p.setDescMunicipio(QStringLiteral("VILA VELMORA"));
    p.setSiglaUF(QStringLiteral("QK"));
    p.setDescPais(QStringLiteral("BRASIL"));
    p.setFoneFax(QStringLiteral("6533221100"));
    p.setCodEmitente(emitente);
    p.setCodRemetDestTransp(QStringLiteral("PARTE-1"));
    p.setTipoIdentificacao(QStringLiteral("PESSOA JURÍDICA INSCRITA EM VELMORA"));
    return p;
}

inline TItensNota item(int numero, const QString &descricao = QString())
{
    TItensNota i;
    i.setItemNota(numero);
    i.setCodGrupo(1);
    i.setDescItem(descricao.isEmpty() ? QStringLiteral("PRODUTO %1").arg(numero) : descricao);
    i.setCodOrigem(0);
    i.setSiglaUnd(QStringLiteral("UN"));
    i.setQuantidadeItem(Money::deEscalado(25000)); // 2.5
    i.setVlrUnitItem(Money::deInteiro(10));
    i.setVlrTotalItem(Money::deInteiro(25));
    i.setCodCst(41);
    i.setCodAliqIcmsItem(52);
    i.setCodBsCalcReduzItem(53);
    i.setCodCredPresumidoItem(54);
    return i;
}

// A draft ready to store: header values, the three parties (owned by the
// caller's Partes) and `itens` items.
struct Partes {
    TRemetDestinTransp remetente, destinatario, transportador;
    explicit Partes(const QString &emitente)
        : remetente(parteCompleta(QStringLiteral("REMETENTE"), emitente)),
          destinatario(parteCompleta(QStringLiteral("DESTINATÁRIO"), emitente)),
          transportador(parteCompleta(QStringLiteral("TRANSPORTADOR"), emitente))
    {
    }
};

inline TNotaFiscal nota(Partes &partes, const QString &emitente, int itens = 2, const QString &numero = QString())
{
    TNotaFiscal n;
    n.setCodEmitente(emitente);
    n.setNumeroNota(numero);
    n.setSerieNota(numero.isEmpty() ? QString() : QStringLiteral("1"));
    n.setCodStatus(numero.isEmpty() ? 4 : 2);
    n.setCodCfop(5101);
    n.setDescCfop(QStringLiteral("VENDA DE PRODUÇÃO DO ESTABELECIMENTO"));
    n.setNaturezaOper(QStringLiteral("VENDA"));
    n.setTipoNota(QStringLiteral("SAÍDA"));
    n.setTranspTipo(QStringLiteral("PRÓPRIO"));
    n.setTranspPlaca(QStringLiteral("ABC1D23"));
    n.setTranspRenavam(QStringLiteral("12345678901"));
    n.setDataEmissao(kAgora);
    n.setDataSaidaEntrada(kAgora);
    n.setVlrTotalVek(Money::deEscalado(123456));
    n.setRemetente(&partes.remetente);
    n.setDestinatario(&partes.destinatario);
    n.setTransportador(&partes.transportador);
    QList<TItensNota> lista;
    for (int i = 1; i <= itens; ++i)
        lista << item(i);
    n.setItensNota(lista);
    return n;
}

} // namespace testes
