#pragma once
// Base data module of the framework: the program's log component and its
// database connection.
#include "log/ConfigApp.h"
#include "platform/db/Conexao.h"
#include <memory>

class TDM {
public:
    TDM();
    virtual ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    TConfigApp &ConfigApp() { return *m_configApp; }
    // The open connection; throws vek::db::Erro when it is closed.
    vek::db::Conexao &MainConnection();
    bool Conectado() const { return m_conexao && m_conexao->aberta(); }

protected:
    // Second half of the creation (after the subclass's checks): hands the log
    // component to the rest of the program, switches logging on and makes the
    // system abbreviation the application title.
    void CriacaoBase();

    std::unique_ptr<TConfigApp> m_configApp;
    std::unique_ptr<vek::db::Conexao> m_conexao;
};
