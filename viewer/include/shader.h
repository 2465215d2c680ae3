// The linked GL program built from a vertex and a fragment source file, with by-name
// uniform setters. Read, compile and link failures are reported on standard output and
// never stop the program.
#pragma once

#include "data_reading.h"

#include <glad/gl.h>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <fstream>
#include <iostream>
#include <string>
#include <utility>

class Shader {
public:
    unsigned int programId;

    Shader(const char* vertexPath, const char* fragmentPath)
    {
        std::string vertexCode;
        std::string fragmentCode;
        std::ifstream vShaderFile;
        std::ifstream fShaderFile;
        vShaderFile.exceptions(std::ifstream::failbit | std::ifstream::badbit);
        fShaderFile.exceptions(std::ifstream::failbit | std::ifstream::badbit);
        try {
            openDataFile(vShaderFile, vertexPath);
            openDataFile(fShaderFile, fragmentPath);
            // Each read whole but bounded, as the texture is: a source that grows past the
            // size limit while it is read throws as an unopenable one does. A file that
            // opens but yields nothing leaves its source empty and fails at compile time.
            std::string vertexSource = readDataFile(vShaderFile);
            std::string fragmentSource = readDataFile(fShaderFile);
            vShaderFile.close();
            fShaderFile.close();
            vertexCode = std::move(vertexSource);
            fragmentCode = std::move(fragmentSource);
        } catch (const std::ios_base::failure& e) {
            std::cout << "ERROR::SHADER::FILE_NOT_SUCCESSFULLY_READ: " << e.what() << std::endl;
        }
        const char* vShaderCode = vertexCode.c_str();
        const char* fShaderCode = fragmentCode.c_str();

        unsigned int vertex = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(vertex, 1, &vShaderCode, nullptr);
        glCompileShader(vertex);
        checkCompileErrors(vertex, "VERTEX");

        unsigned int fragment = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(fragment, 1, &fShaderCode, nullptr);
        glCompileShader(fragment);
        checkCompileErrors(fragment, "FRAGMENT");

        programId = glCreateProgram();
        glAttachShader(programId, vertex);
        glAttachShader(programId, fragment);
        glLinkProgram(programId);
        checkCompileErrors(programId, "PROGRAM");

        glDeleteShader(vertex);
        glDeleteShader(fragment);
    }

    void use() const { glUseProgram(programId); }

    // Locations are looked up on every call; the setters act on the program in use.
    void setInt(const std::string& name, int value) const
    {
        glUniform1i(glGetUniformLocation(programId, name.c_str()), value);
    }

    void setVec3(const std::string& name, const glm::vec3& value) const
    {
        glUniform3fv(glGetUniformLocation(programId, name.c_str()), 1, glm::value_ptr(value));
    }

    void setMat4(const std::string& name, const glm::mat4& mat) const
    {
        glUniformMatrix4fv(glGetUniformLocation(programId, name.c_str()), 1, GL_FALSE, glm::value_ptr(mat));
    }

    // type is "VERTEX", "FRAGMENT" or "PROGRAM", taken by value as the interface gives it.
    // cppcheck-suppress passedByValue
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    void checkCompileErrors(unsigned int object, std::string type)
    {
        const bool isProgram = type == "PROGRAM";
        int success = 0;
        if (isProgram)
            glGetProgramiv(object, GL_LINK_STATUS, &success);
        else
            glGetShaderiv(object, GL_COMPILE_STATUS, &success);
        if (success) return;

        char infoLog[1024] = {};
        if (isProgram)
            glGetProgramInfoLog(object, 1024, nullptr, infoLog);
        else
            glGetShaderInfoLog(object, 1024, nullptr, infoLog);
        std::cout << (isProgram ? "ERROR::PROGRAM_LINKING_ERROR of type: "
                                : "ERROR::SHADER_COMPILATION_ERROR of type: ")
                  << type << "\n"
                  << infoLog << "\n -- --------------------------------------------------- -- " << std::endl;
    }
};
