# The RTF codec: tokenizer, reader with its sinks, writer, code-page and
# symbol-font tables. One list, compiled into quorv_richtext and, with the
# fuzzer's own flags, into the fuzz build.
set(QUORV_RICHTEXT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/codepage_tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/codepage_tables.h
    ${CMAKE_CURRENT_LIST_DIR}/codepages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/codepages.h
    ${CMAKE_CURRENT_LIST_DIR}/rich_format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rich_format.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_bytes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_bytes.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_document_sink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_document_sink.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_escape.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_escape.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_html_sink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_html_sink.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_keywords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_keywords.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_plain_text_sink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_plain_text_sink.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_reader.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_reader_parts.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_reader_words.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_sink.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_tokenizer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_tokenizer.h
    ${CMAKE_CURRENT_LIST_DIR}/rtf_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_writer.h
    ${CMAKE_CURRENT_LIST_DIR}/symbol_font_tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/twips_per_pixel.h)
