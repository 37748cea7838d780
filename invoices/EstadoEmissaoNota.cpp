/*
 * Creates and frees the invoice's three party objects and keeps the item keys in a sorted list,
 * where one binary search serves both the duplicate check and the insertion point.
 */
#include "EstadoEmissaoNota.h"
#include <algorithm>

void EstadoEmissaoNota::CriaObjetosPartes()
{
    if (!ObjRemetente)
        ObjRemetente = std::make_unique<TRemetDestinTransp>();
    if (!ObjDestinatario)
        ObjDestinatario = std::make_unique<TRemetDestinTransp>();
    if (!ObjTransportador)
        ObjTransportador = std::make_unique<TRemetDestinTransp>();
}

void EstadoEmissaoNota::LiberaObjetosPartes()
{
    ObjRemetente.reset();
    ObjDestinatario.reset();
    ObjTransportador.reset();
    ListaAuxiliarItens.clear();
}

QString EstadoEmissaoNota::ChaveItem(const QString &codGrupo, const QString &descItem, const QString &codOrigem)
{
    return codGrupo + QStringLiteral(" - ") + descItem + QStringLiteral(" - ") + codOrigem;
}

bool EstadoEmissaoNota::ItemJaExisteNaLista(const QString &chave)
{
    // lower_bound gives the first key not below chave: with A and C listed, B lands on C and is
    // inserted before it, giving A, B, C. Code that fills the list directly must keep it sorted,
    // or duplicates go unnoticed.
    const auto it = std::lower_bound(ListaAuxiliarItens.begin(), ListaAuxiliarItens.end(), chave);
    if (it != ListaAuxiliarItens.end() && *it == chave)
        return true;
    ListaAuxiliarItens.insert(it, chave);
    return false;
}

bool EstadoEmissaoNota::RemoveItemDaLista(const QString &chave) { return ListaAuxiliarItens.removeOne(chave); }

void EstadoEmissaoNota::Limpa()
{
    LiberaObjetosPartes();
    SQNotaAtual.clear();
    NumeroNotaAtual.clear();
    SerieNotaAtual.clear();
    EdicaoEmAndamento = false;
    ItensConfirmados = false;
    AcaoItem = 0;
}

EstadoEmissaoNota &estadoEmissaoNota()
{
    static EstadoEmissaoNota estado;
    return estado;
}
