target_sources(tidora_ui PRIVATE formTutorial.cpp formTutorial.h)
target_link_libraries(tidora_ui PUBLIC tidora_images)
