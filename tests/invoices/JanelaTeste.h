#pragma once
// A stand-in for the invoice window that saves as the window does (the
// invoice object built from the working sets, stored by the issue rules),
// on the invoice stores of ModulosNotas.
#include "AmbienteNotas.h"
#include "core/Relogio.h"
#include "invoices/EstadoEmissaoNota.h"
#include "invoices/FluxoEmissaoNota.h"
#include "invoices/VEKEmissaoNotaRN.h"

namespace testes {

// The window's part of an issue: the state, a new invoice written into the
// working sets, and its save.
struct JanelaTeste : TJanelaEmissaoNota {
    ModulosNotas &a;
    EstadoEmissaoNota est;
    QStringList inconsistencias;
    QString faltante;
    int gravacoes = 0;
    int itensConfirmados = 0;
    bool fechada = false;

    explicit JanelaTeste(ModulosNotas &ambiente) : a(ambiente)
    {
        est.ObjRemetente = std::make_unique<TRemetDestinTransp>(parteCompleta(QStringLiteral("REMETENTE"), a.emi));
        est.ObjDestinatario =
            std::make_unique<TRemetDestinTransp>(parteCompleta(QStringLiteral("DESTINATÁRIO"), a.emi));
        est.ObjTransportador =
            std::make_unique<TRemetDestinTransp>(parteCompleta(QStringLiteral("TRANSPORTADOR"), a.emi));
    }

    EstadoEmissaoNota &Estado() override { return est; }
    void ConfirmaItens() override
    {
        a.cdsItens().grava();
        ++itensConfirmados;
    }
    void MostraCampoFaltante(const QString &campo) override { faltante = campo; }
    void MostraInconsistencias(const QStringList &linhas) override { inconsistencias = linhas; }
    void ProcessaMensagens() override {}
    bool GravaNota() override
    {
        ++gravacoes;
        TEmissaoNotaRN rn(&a.dm);
        auto n = rn.MontaNotaFiscal(est.ObjRemetente.get(), est.ObjDestinatario.get(), est.ObjTransportador.get());
        if (!rn.GravaNotaFiscal(est.SQNotaAtual, *n))
            return false;
        if (!n->NumeroNota().isEmpty() && !rn.NotaCompleta(n->NumeroNota(), n->SerieNota()))
            return false;
        // Stored: the window leaves the writing state.
        a.cds().cancela();
        a.cdsItens().cancelaAtualizacoes();
        est.EdicaoEmAndamento = false;
        return true;
    }
    void AcaoGravar() override { GravaNota(); }
    void FechaJanela() override { fechada = true; }

    // A new invoice ready to issue, with `quantos` items, under a new key.
    void novaNota(int quantos = 2)
    {
        est.SQNotaAtual = DadosTeste::novoGuid();
        TEmissaoNotaRN rn(&a.dm);
        a.nf.AbreNotasEmitente();
        auto &cds = a.cds();
        cds.anexa();
        rn.IniciaNovaNota(est.SQNotaAtual);
        // Only the fields the test fills are checked by the required gate.
        for (auto *c : cds.campos())
            c->tag = 0;
        cds.defineValor("DATA_SAIDA_ENTRADA", vek::hoje());
        cds.defineValor("NATUREZA_OPER", QStringLiteral("VENDA"));
        cds.defineValor("TIPO_NOTA", QStringLiteral("SAÍDA"));
        cds.defineValor("COD_CFOP", 5101);
        cds.defineValor("TRANSP_TIPO", QStringLiteral("PRÓPRIO"));
        cds.defineValor("TRANSP_PLACA", QStringLiteral("ABC1D23"));
        cds.defineValor("COD_MUNICIP_INI_TRANSP", 46);
        cds.defineValor("RESSARC_CRDTO_PRESUMIDO", QStringLiteral("NÃO"));
        cds.defineValor("HORA", QStringLiteral("10:30"));
        cds.defineValor("DADOS_ADICS_COMPLEM", QStringLiteral("Entrega no depósito"));
        cds.defineValor("VLR_TOTAL_VEK", vek::db::Decimal{1000000, 4});
        auto &itens = a.cdsItens();
        a.itens.FiltraItensNota(QString(), QString(), est.SQNotaAtual, 2);
        for (int i = 1; i <= quantos; ++i) {
            itens.anexa();
            rn.PreparaNovoItem(est.SQNotaAtual);
            itens.defineValor("COD_GRUPO", 1);
            itens.defineValor("DESC_ITEM", QStringLiteral("PRODUTO %1").arg(i));
            itens.defineValor("COD_ORIGEM", 0);
            itens.defineValor("SIGLA_UND", QStringLiteral("UN"));
            for (const char *c : {"QUANTIDADE_ITEM", "VLR_UNIT_ITEM", "VLR_TOTAL_ITEM", "VLR_ALIQ_ICMS_ITEM",
                                  "VLR_BS_CALC_REDUZ_ITEM", "VLR_CRED_PRESUMIDO_ITEM"})
                itens.defineValor(QLatin1String(c), vek::db::Decimal{10000, 4});
            for (const char *c : {"COD_CST", "COD_ALIQ_ICMS_ITEM", "COD_BS_CALC_REDUZ_ITEM", "COD_CRED_PRESUMIDO_ITEM"})
                itens.defineValor(QLatin1String(c), 1);
            itens.grava();
        }
        est.ItensConfirmados = true;
        est.EdicaoEmAndamento = true;
    }
};

} // namespace testes
