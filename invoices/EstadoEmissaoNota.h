#pragma once
// The state the invoice window shares with everything that works on the
// invoice being written: its key, the number and series claimed during an
// issue, the three parties picked, the item keys already on the invoice and
// where the item editor stands. One instance per process (one invoice window
// at a time), reached through estadoEmissaoNota(); tests make their own.
#include "core/VEKobjRemetDestinTransp.h"
#include <QString>
#include <QStringList>
#include <memory>

struct EstadoEmissaoNota {
    std::unique_ptr<TRemetDestinTransp> ObjRemetente, ObjDestinatario, ObjTransportador;
    // "group - description - origin" of every item of the invoice, sorted:
    // the duplicate check of the item editor.
    QStringList ListaAuxiliarItens;
    QString SQNotaAtual;
    QString NumeroNotaAtual, SerieNotaAtual;
    bool EdicaoEmAndamento = false;
    bool ItensConfirmados = false;
    int AcaoItem = 0; // 0 none, 1 adding an item, 2 editing one

    // Creates the party objects that do not exist yet (an empty item list).
    void CriaObjetosPartes();
    void LiberaObjetosPartes();
    // A new empty sender / carrier object (the choice was dropped).
    void LimpaRemetente() { ObjRemetente = std::make_unique<TRemetDestinTransp>(); }
    void LimpaTransportador() { ObjTransportador = std::make_unique<TRemetDestinTransp>(); }

    // The item key list: true (and nothing added) when the key is there;
    // otherwise it is added and the answer is false.
    bool ItemJaExisteNaLista(const QString &chave);
    // False when the key was not in the list.
    bool RemoveItemDaLista(const QString &chave);
    static QString ChaveItem(const QString &codGrupo, const QString &descItem, const QString &codOrigem);

    // At program end.
    void Limpa();
};

EstadoEmissaoNota &estadoEmissaoNota();
