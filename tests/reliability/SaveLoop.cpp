// Loads the task file, then saves the next generation of it through the program's own save path
// over and over until it is killed. Prints "ready" once it is about to start saving, then "s"
// before and "e" after every save, so the killer can tell where its kill landed.
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "model/TaskModel.h"
#include "settings/LangHelper.h"
#include "tests/reliability/Generations.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LoadEnglishMessages();
    TTaskList list;
    LoadTasks(list);
    int generation = 0;
    if (!list.IsEmpty())
        generation = list.At(0).Title.section(u' ', 1, 1).toInt();
    // Only the saves write the data folder: the kills are timed from here, so that they land in
    // saves also where starting up (logging, locale, the first load) takes much longer than a
    // save, as in a sanitizer build.
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        TTaskList next = GenerationList(++generation);
        std::fputc('s', stdout);
        std::fflush(stdout);
        SaveTasks(next);
        std::fputc('e', stdout);
        std::fflush(stdout);
        ClearUndoStack();
    }
}
